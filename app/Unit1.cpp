/*
 * Builds the main window in a fixed order: controls, then dialogs and the timer, then the event
 * bindings, and last the creation event, which sets the starting palette, car and speed slider.
 * Binding writes through the pointers that the two creating steps fill, so it cannot come before
 * them. The form keeps a reference to the EditorState it is given, not a copy, so that record must
 * outlive the form.
 */
#include "app/Unit1.h"
#include "app/EditorState.h"
#include "colour/PalettePresets.h"

namespace {

// Hands back the pointer it was given, as button and label do, so that making, captioning and
// placing a control nest in one assignment. A control placed without a tab order, such as a label
// or the paint box, gets -1.
template <class Control>
Control* placed(Control* control, int left, int top, int width, int height, int tabOrder = -1) {
    control->SetBounds(left, top, width, height);
    control->SetTabOrder(tabOrder);
    return control;
}

TButton* button(TButton* b, const QString& caption) {
    b->SetCaption(caption);
    return b;
}

TLabel* label(TLabel* l, const QString& caption) {
    l->SetCaption(caption);
    return l;
}

} // namespace

TForm1::TForm1(EditorState& state) : state_(state) {
    SetCaption(QStringLiteral("Vortigan [SMD] car graphics extractor"));
    // The controls have absolute positions, so the client area is fixed around them: the rightmost
    // edge is at 436 (361 + 75 for Button1) and the lowest at 339 (326 + 13 for Label3).
    SetFixedClientSize(440, 344);
    SetFont(QStringLiteral("Tahoma"), 11);

    createControls();
    createComponents();
    bindEvents();
    // Comes after bindEvents, which gives OnCreate its handler; fired earlier, FormCreate would
    // not run.
    fireEvent(OnCreate, this);
}

void TForm1::createControls() {
    Label1 = placed(label(make<TLabel>("Label1", this), "ROM file:"), 2, 8, 44, 13);
    Label3 = placed(label(make<TLabel>("Label3", this), "vortigan-cars.example.org"), 302, 326, 134, 13);
    Edit1 = placed(make<TEdit>("Edit1", this), 52, 5, 309, 21, 0);
    Edit1->SetReadOnly(true);
    Button1 = placed(button(make<TButton>("Button1", this), "Browse"), 361, 3, 75, 25, 1);

    RadioGroupGFX = placed(make<TRadioGroup>("RadioGroupGFX", this), 2, 27, 104, 184, 2);
    RadioGroupGFX->SetCaption("car");
    RadioGroupGFX->SetItems({"Kestrane", "Vollux", "Grimbor", "Tarrask", "Oskarel", "- Explosion", "? (7)",
                             "? (8)", "? (9)", "? (10)"});

    Button2 = placed(button(make<TButton>("Button2", this), "Export ->"), 2, 240, 75, 25, 3);
    Button3 = placed(button(make<TButton>("Button3", this), "Import <-"), 2, 214, 59, 25, 4);

    GroupBox1 = placed(make<TGroupBox>("GroupBox1", this), 107, 27, 206, 301, 5);
    GroupBox1->SetCaption("sprite preview");
    // From here to Button7 the parent is GroupBox1, so positions count from the box's corner and
    // tab orders start again at 0: the paint box at 8, 15 lies at 115, 42 in the window.
    Label2 = placed(label(make<TLabel>("Label2", GroupBox1), "1"), 187, 213, 6, 13);
    PaintBox1 = placed(make<TPaintBox>("PaintBox1", GroupBox1), 8, 15, 192, 192);
    speed = placed(label(make<TLabel>("speed", GroupBox1), "speed"), 165, 258, 29, 13);
    TrackBar1 = placed(make<TTrackBar>("TrackBar1", GroupBox1), 0, 213, 187, 28, 0);
    // The range 0 to 44 gives 45 positions. This and the other starting values here are set while
    // no handler of the form is bound yet, so setting them runs none of its code.
    TrackBar1->SetMax(44);
    TrackBar1->SetMin(0);
    TrackBar1->SetPosition(0);
    RadioGroup2 = placed(make<TRadioGroup>("RadioGroup2", GroupBox1), 8, 240, 80, 31, 1);
    RadioGroup2->SetCaption("Animation");
    RadioGroup2->SetColumns(2);
    RadioGroup2->SetItems({"off", "on"});
    RadioGroup2->SetItemIndex(0);
    TrackBarTimerSpeed = placed(make<TTrackBar>("TrackBarTimerSpeed", GroupBox1), 1, 273, 202, 45, 2);
    TrackBarTimerSpeed->SetEnabled(false);
    TrackBarTimerSpeed->SetMax(200);
    TrackBarTimerSpeed->SetFrequency(10);
    // Only a first value: FormCreate replaces it with one worked out from the timer's interval.
    TrackBarTimerSpeed->SetPosition(10);
    Button5 = placed(button(make<TButton>("Button5", GroupBox1), "Up"), 90, 245, 37, 18, 3);
    Button5->SetVisible(false);
    Button7 = placed(button(make<TButton>("Button7", GroupBox1), "Down"), 126, 245, 37, 18, 4);
    Button7->SetVisible(false);

    Button4 = placed(button(make<TButton>("Button4", this), "Undo"), 63, 217, 43, 19, 6);
    RadioGroup1 = placed(make<TRadioGroup>("RadioGroup1", this), 316, 27, 120, 109, 7);
    RadioGroup1->SetCaption("palette:");
    RadioGroup1->SetItems({"black", "blue", "red", "green", "yellow", "import colors", "custom colors"});
    // Counting from 0, index 2 is "red". The click handler is not bound yet, so FormCreate selects
    // preset 2 itself; the two numbers must stay the same for the marked choice to match the
    // colours in use.
    RadioGroup1->SetItemIndex(2);
    ButtonSaveImage =
        placed(button(make<TButton>("ButtonSaveImage", this), "Save Image"), 316, 142, 87, 25, 8);
    ButtonSaveAllImages =
        placed(button(make<TButton>("ButtonSaveAllImages", this), "Save All Images"), 316, 169, 87, 25, 9);
    Button6 = placed(button(make<TButton>("Button6", this), "Change Offset"), 2, 303, 82, 25, 10);
    Button8 = placed(button(make<TButton>("Button8", this), "Open Image"), 316, 209, 87, 25, 11);
    Button9 = placed(button(make<TButton>("Button9", this), "Open All Images"), 316, 235, 87, 25, 12);
    Button10 = placed(button(make<TButton>("Button10", this), "Save Palette"), 316, 272, 75, 17, 13);
    Button11 = placed(button(make<TButton>("Button11", this), "Open Palette"), 316, 288, 75, 17, 14);
}

void TForm1::createComponents() {
    OpenDialogROMfile = make<TOpenDialog>("OpenDialogROMfile");
    OpenDialogROMfile->DefaultExt = "bin";
    OpenDialogROMfile->Filter = "*.bin|*.bin|All files|*.*";
    OpenDialogROMfile->Options = {ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing};

    SaveDialogExport = make<TSaveDialog>("SaveDialogExport");
    SaveDialogExport->DefaultExt = "bin";
    SaveDialogExport->Filter = "*.bin|*.bin|All files|*.*";
    SaveDialogExport->Options = {ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing};

    OpenDialogImport = make<TOpenDialog>("OpenDialogImport");
    // ofFileMustExist is left out here, unlike in OpenDialogROMfile, so these options do not ask
    // for an existing file.
    OpenDialogImport->Options = {ofHideReadOnly, ofEnableSizing};

    SavePictureDialog1 = make<TSavePictureDialog>("SavePictureDialog1");
    SavePictureDialog1->DefaultExt = "bmp";
    SavePictureDialog1->Filter = "Bitmaps (*.bmp)|*.bmp";
    SavePictureDialog1->Options = {ofOverwritePrompt, ofHideReadOnly, ofEnableSizing};

    OpenPictureDialog1 = make<TOpenPictureDialog>("OpenPictureDialog1");
    OpenPictureDialog1->DefaultExt = "bmp";
    OpenPictureDialog1->Filter = "Bitmaps (*.bmp)|*.bmp";
    OpenPictureDialog1->Options = {ofHideReadOnly, ofEnableSizing};

    Timer1 = make<TTimer>("Timer1");
    Timer1->SetEnabled(false);
    // In milliseconds, so 20 ticks a second once the timer is enabled. FormCreate derives the
    // slider's position from this value.
    Timer1->SetInterval(50);
}

void TForm1::bindEvents() {
    // Turns a member function into a closure an event can hold. The closure keeps its own copy of
    // the handler, which stays valid after this method returns, but only a bare pointer to the
    // form, so no event may fire once the form is gone.
    auto bind = [this](void (TForm1::*handler)(TObject*)) {
        return [this, handler](TObject* sender) { (this->*handler)(sender); };
    };
    OnCreate = bind(&TForm1::FormCreate);
    Button1->OnClick = bind(&TForm1::Button1Click);
    RadioGroupGFX->OnClick = bind(&TForm1::RadioGroupGFXClick);
    Button2->OnClick = bind(&TForm1::Button2Click);
    Button3->OnClick = bind(&TForm1::Button3Click);
    Button4->OnClick = bind(&TForm1::Button4Click);
    Button6->OnClick = bind(&TForm1::Button6Click);
    RadioGroup1->OnClick = bind(&TForm1::RadioGroup1Click);
    PaintBox1->OnPaint = bind(&TForm1::PaintBox1Paint);
    TrackBar1->OnChange = bind(&TForm1::TrackBar1Change);
    RadioGroup2->OnClick = bind(&TForm1::RadioGroup2Click);
    TrackBarTimerSpeed->OnChange = bind(&TForm1::TrackBarTimerSpeedChange);
    Timer1->OnTimer = bind(&TForm1::Timer1Timer);
    ButtonSaveImage->OnClick = bind(&TForm1::ButtonSaveImageClick);
    ButtonSaveAllImages->OnClick = bind(&TForm1::ButtonSaveAllImagesClick);
    Button8->OnClick = bind(&TForm1::Button8Click);
    Button9->OnClick = bind(&TForm1::Button9Click);
    Button10->OnClick = bind(&TForm1::Button10Click);
    Button11->OnClick = bind(&TForm1::Button11Click);
}

void TForm1::FormCreate(TObject*) {
    // The palette is selected before the car, so whatever choosing the car sets off already finds
    // it in place.
    selectPalettePreset(state_, 2);
    RadioGroupGFX->SetItemIndex(0);
    // The slider runs against the interval, so a shorter interval puts it further along: with a
    // maximum of 200 and an interval of 50 it goes to 150.
    TrackBarTimerSpeed->SetPosition(TrackBarTimerSpeed->Max() - Timer1->Interval());
}
