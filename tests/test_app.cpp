// The main window as it opens: every control where it belongs, the starting state, and how the window
// copes with a handler that fails.
#include "colour/PalettePresets.h"
#include "support/FormFixture.h"
#include <QAbstractButton>
#include <QRadioButton>
#include <typeinfo>

namespace {

// One expected control, checked field by field against the live form. The type is held by
// reference because std::type_info cannot be copied. Enabled and visible come last with default
// values, so a row spells them out only where a control starts disabled or hidden.
struct ControlRow {
    const char* name;
    TControl* control;
    const std::type_info& type;
    TControl* parent;
    int left, top, width, height;
    int tabOrder;
    QString caption;
    QStringList items;
    bool enabled = true;
    bool visible = true;
};

// Only a radio group has items to report. Any other control gives an empty list, which matches the
// empty braces in its row, so the same comparison can run over the whole table without a special
// case.
QStringList itemsOf(TControl* control) {
    if (auto* group = dynamic_cast<TRadioGroup*>(control))
        return group->Items();
    return {};
}

} // namespace

class MainWindowTest : public FormFixture {};

TEST_F(MainWindowTest, WindowIsFixedSizeWithMinimiseButNoMaximise) {
    QWidget* window = form->widget();
    EXPECT_EQ(form->Caption(), "Vortigan [SMD] car graphics extractor");
    EXPECT_EQ(form->ClientWidth(), 440);
    EXPECT_EQ(form->ClientHeight(), 344);
    // Equal minimum and maximum sizes are what stop a Qt window from being resized, so both are
    // compared with the client size of 440 by 344.
    EXPECT_EQ(window->minimumSize(), QSize(440, 344));
    EXPECT_EQ(window->maximumSize(), QSize(440, 344));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
}

TEST_F(MainWindowTest, EveryControlHasItsClassParentPlaceCaptionAndTabOrder) {
    TForm1& f = *form;
    const QStringList cars{"Kestrane",    "Vollux", "Grimbor", "Tarrask", "Oskarel",
                           "- Explosion", "? (7)",  "? (8)",   "? (9)",   "? (10)"};
    const QStringList palettes{"black", "blue", "red", "green", "yellow", "import colors", "custom colors"};
    // Positions are relative to the parent, and so are tab orders: Edit1 is 0 on the form and
    // TrackBar1 is 0 again inside GroupBox1. Label2 at 187, 213 in a group box placed at 107, 27
    // therefore lies at 294, 240 on the form. Tab order -1 marks the labels and the paint box,
    // which take no part in tabbing.
    const std::vector<ControlRow> rows = {
        {"Label1", f.Label1, typeid(TLabel), &f, 2, 8, 44, 13, -1, "ROM file:", {}},
        {"Edit1", f.Edit1, typeid(TEdit), &f, 52, 5, 309, 21, 0, "", {}},
        {"Button1", f.Button1, typeid(TButton), &f, 361, 3, 75, 25, 1, "Browse", {}},
        {"RadioGroupGFX", f.RadioGroupGFX, typeid(TRadioGroup), &f, 2, 27, 104, 184, 2, "car", cars},
        {"Button2", f.Button2, typeid(TButton), &f, 2, 240, 75, 25, 3, "Export ->", {}},
        {"Button3", f.Button3, typeid(TButton), &f, 2, 214, 59, 25, 4, "Import <-", {}},
        {"GroupBox1", f.GroupBox1, typeid(TGroupBox), &f, 107, 27, 206, 301, 5, "sprite preview", {}},
        {"Label2", f.Label2, typeid(TLabel), f.GroupBox1, 187, 213, 6, 13, -1, "1", {}},
        {"PaintBox1", f.PaintBox1, typeid(TPaintBox), f.GroupBox1, 8, 15, 192, 192, -1, "", {}},
        {"speed", f.speed, typeid(TLabel), f.GroupBox1, 165, 258, 29, 13, -1, "speed", {}},
        {"TrackBar1", f.TrackBar1, typeid(TTrackBar), f.GroupBox1, 0, 213, 187, 28, 0, "", {}},
        {"RadioGroup2",
         f.RadioGroup2,
         typeid(TRadioGroup),
         f.GroupBox1,
         8,
         240,
         80,
         31,
         1,
         "Animation",
         {"off", "on"}},
        {"TrackBarTimerSpeed",
         f.TrackBarTimerSpeed,
         typeid(TTrackBar),
         f.GroupBox1,
         1,
         273,
         202,
         45,
         2,
         "",
         {},
         false},
        {"Button5", f.Button5, typeid(TButton), f.GroupBox1, 90, 245, 37, 18, 3, "Up", {}, true, false},
        {"Button7", f.Button7, typeid(TButton), f.GroupBox1, 126, 245, 37, 18, 4, "Down", {}, true, false},
        {"Button4", f.Button4, typeid(TButton), &f, 63, 217, 43, 19, 6, "Undo", {}},
        {"RadioGroup1", f.RadioGroup1, typeid(TRadioGroup), &f, 316, 27, 120, 109, 7, "palette:", palettes},
        {"ButtonSaveImage", f.ButtonSaveImage, typeid(TButton), &f, 316, 142, 87, 25, 8, "Save Image", {}},
        {"ButtonSaveAllImages",
         f.ButtonSaveAllImages,
         typeid(TButton),
         &f,
         316,
         169,
         87,
         25,
         9,
         "Save All Images",
         {}},
        {"Button6", f.Button6, typeid(TButton), &f, 2, 303, 82, 25, 10, "Change Offset", {}},
        {"Button8", f.Button8, typeid(TButton), &f, 316, 209, 87, 25, 11, "Open Image", {}},
        {"Button9", f.Button9, typeid(TButton), &f, 316, 235, 87, 25, 12, "Open All Images", {}},
        {"Button10", f.Button10, typeid(TButton), &f, 316, 272, 75, 17, 13, "Save Palette", {}},
        {"Button11", f.Button11, typeid(TButton), &f, 316, 288, 75, 17, 14, "Open Palette", {}},
    };
    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.name);
        // This check must end the test at once, because the lines below dereference the pointer.
        // The later checks are EXPECTs, so one run reports every wrong property of every row, each
        // under the control's name.
        ASSERT_NE(row.control, nullptr);
        EXPECT_EQ(row.control->Name, row.name);
        // Applied to the object itself, typeid gives its exact dynamic class, so a control of a
        // derived class would fail here although a dynamic_cast would accept it.
        EXPECT_EQ(typeid(*row.control), row.type);
        EXPECT_EQ(row.control->Parent(), row.parent);
        // The parent is compared twice, once in the form's own tree and once among the Qt widgets.
        // The geometry on the next line is measured from the Qt parent, so its numbers only mean
        // the intended place if this holds.
        EXPECT_EQ(row.control->widget()->parentWidget(), row.parent->widget());
        EXPECT_EQ(row.control->widget()->geometry(), QRect(row.left, row.top, row.width, row.height));
        EXPECT_EQ(row.control->TabOrder(), row.tabOrder);
        EXPECT_EQ(row.control->Caption(), row.caption);
        EXPECT_EQ(itemsOf(row.control), row.items);
        EXPECT_EQ(row.control->Enabled(), row.enabled);
        EXPECT_EQ(row.control->Visible(), row.visible);
    }
    // Label3 shows a web address of the maker's choosing.
    EXPECT_EQ(f.Label3->widget()->geometry(), QRect(302, 326, 134, 13));
    EXPECT_EQ(f.Label3->Parent(), &f);
    EXPECT_TRUE(f.Edit1->ReadOnly());
    EXPECT_EQ(f.RadioGroupGFX->Columns(), 1);
    EXPECT_EQ(f.RadioGroup2->Columns(), 2);
    EXPECT_EQ(f.TrackBar1->Min(), 0);
    EXPECT_EQ(f.TrackBar1->Max(), 44);
    EXPECT_EQ(f.TrackBar1->Position(), 0);
    EXPECT_EQ(f.TrackBarTimerSpeed->Max(), 200);
    EXPECT_EQ(f.TrackBarTimerSpeed->Frequency(), 10);
}

// Tab moves through the focusable controls of each parent in their tab order.
TEST_F(MainWindowTest, FocusChainFollowsTabOrder) {
    TForm1& f = *form;
    // The order is depth first. GroupBox1 has tab order 5 on the form, so its five children stand
    // between Button3 (4) and Button4 (6), while the box itself is not listed. The hidden Button5
    // and Button7 and the disabled TrackBarTimerSpeed are listed too, since the walk below looks
    // at neither state.
    const std::vector<TControl*> expected = {f.Edit1,           f.Button1,
                                             f.RadioGroupGFX,   f.Button2,
                                             f.Button3,         f.TrackBar1,
                                             f.RadioGroup2,     f.TrackBarTimerSpeed,
                                             f.Button5,         f.Button7,
                                             f.Button4,         f.RadioGroup1,
                                             f.ButtonSaveImage, f.ButtonSaveAllImages,
                                             f.Button6,         f.Button8,
                                             f.Button9,         f.Button10,
                                             f.Button11};
    // A control may consist of several Qt widgets, such as the buttons inside a radio group, so an
    // inner widget is traced back to the listed control around it. No listed control contains
    // another, so at most one can match. A widget outside them all, such as GroupBox1, gives null
    // and is left out.
    auto ownerOf = [&](QWidget* w) -> TControl* {
        for (TControl* c : expected)
            if (c->widget() == w || c->widget()->isAncestorOf(w))
                return c;
        return nullptr;
    };
    std::vector<TControl*> chain;
    QWidget* w = f.widget();
    // Qt's focus chain is a ring, so the walk normally ends on coming back to the form's widget.
    // The limit of 1000 steps keeps a chain that never returns there from hanging the test.
    for (int steps = 0; steps < 1000; ++steps) {
        w = w->nextInFocusChain();
        if (w == f.widget())
            break;
        // Only the Tab bit counts: a widget that takes focus by click alone is passed over.
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        TControl* owner = ownerOf(w);
        // Neighbouring widgets of one control count as a single stop. If another control's widget
        // stood between them, the owner would be added a second time and the comparison would
        // fail.
        if (owner && (chain.empty() || chain.back() != owner))
            chain.push_back(owner);
    }
    // The sizes must agree before the loop, which indexes both lists by the same position.
    ASSERT_EQ(chain.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(chain[i]->Name, expected[i]->Name) << "position " << i;
}

TEST_F(MainWindowTest, DialogsCarryTheirFiltersExtensionsAndOptions) {
    TForm1& f = *form;
    // A filter is a row of pairs, description then pattern, all split by a bar. This one holds two
    // pairs: "*.bin" shown for *.bin, and "All files" shown for *.*.
    EXPECT_EQ(f.OpenDialogROMfile->Filter, "*.bin|*.bin|All files|*.*");
    EXPECT_EQ(f.OpenDialogROMfile->DefaultExt, "bin");
    EXPECT_TRUE(f.OpenDialogROMfile->Options.contains(ofFileMustExist));
    EXPECT_TRUE(f.OpenDialogROMfile->Options.contains(ofPathMustExist));
    EXPECT_EQ(f.SaveDialogExport->Filter, "*.bin|*.bin|All files|*.*");
    EXPECT_EQ(f.SaveDialogExport->DefaultExt, "bin");
    EXPECT_TRUE(f.SaveDialogExport->Options.contains(ofOverwritePrompt));
    // Unlike the ROM dialog, the import dialog starts with no filter, no default extension and no
    // demand that the file exists.
    EXPECT_EQ(f.OpenDialogImport->Filter, "");
    EXPECT_EQ(f.OpenDialogImport->DefaultExt, "");
    EXPECT_FALSE(f.OpenDialogImport->Options.contains(ofFileMustExist));
    EXPECT_EQ(f.SavePictureDialog1->Filter, "Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(f.SavePictureDialog1->DefaultExt, "bmp");
    EXPECT_TRUE(f.SavePictureDialog1->Options.contains(ofOverwritePrompt));
    EXPECT_TRUE(f.SavePictureDialog1->request().picturePreview);
    EXPECT_EQ(f.OpenPictureDialog1->Filter, "Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(f.OpenPictureDialog1->DefaultExt, "bmp");
    EXPECT_TRUE(f.OpenPictureDialog1->request().picturePreview);
    EXPECT_EQ(f.OpenPictureDialog1->request().kind, FileDialogRequest::Open);
    EXPECT_EQ(f.SavePictureDialog1->request().kind, FileDialogRequest::Save);
}

TEST_F(MainWindowTest, StartsWithKestraneRedPaletteAndStoppedAnimation) {
    TForm1& f = *form;
    EXPECT_EQ(f.SaveDialogExport->FileName, "Kestrane.bin");
    EXPECT_EQ(f.OpenDialogImport->FileName, "Kestrane.bin");
    // The indices refer to the item lists checked above: car 0 is Kestrane, palette 2 is red, and
    // animation 0 is "off", which goes with the stopped timer and the disabled speed slider.
    EXPECT_EQ(f.RadioGroupGFX->ItemIndex(), 0);
    EXPECT_EQ(f.RadioGroup1->ItemIndex(), 2);
    EXPECT_EQ(f.RadioGroup2->ItemIndex(), 0);
    EXPECT_FALSE(f.Timer1->Enabled());
    EXPECT_EQ(f.Timer1->Interval(), 51);
    EXPECT_EQ(f.TrackBarTimerSpeed->Position(), 150);
    EXPECT_FALSE(f.TrackBarTimerSpeed->Enabled());
    EXPECT_EQ(f.Edit1->Text(), "");
    EXPECT_EQ(f.Label2->Caption(), "1");

    EXPECT_FALSE(state->romLoaded);
    EXPECT_FALSE(state->undoAvailable);
    EXPECT_FALSE(state->animating);
    EXPECT_EQ(state->carIndex, 0);
    EXPECT_EQ(state->spriteIndex, 0);
    // In hexadecimal this offset is 0xBF500.
    EXPECT_EQ(state->firstCarOffset, 783616);
    EXPECT_EQ(state->workImage.width, 0);
    EXPECT_EQ(state->workImage.height, 0);

    // The palette is filled although the picture is still 0 by 0. Colour 0 is magenta instead of
    // the preset's own first colour, so the comparison with preset 2 starts at index 1. The count
    // is asserted first because the loop reads up to index 15.
    const palette& colours = state->workImage.imagePalette;
    ASSERT_EQ(colours.colourCount(), 16);
    EXPECT_EQ(colours.colourAt(0), 0xFF00FFu);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(colours.colourAt(i), presetColours[2][i]) << i;

    EXPECT_TRUE(ui.shown.empty()); // starting up asks nothing and says nothing
}

TEST_F(MainWindowTest, PreviewIsBlankBeforeAnyRomEvenWhenRepainted) {
    form->Show();
    form->PaintBox1->Repaint();
    const QImage& pixels = form->PaintBox1->surface().image();
    ASSERT_EQ(pixels.size(), QSize(192, 192));
    // The expected picture takes its size and format from the real surface, so the two images can
    // differ only in their pixels.
    const QImage expected = [&] {
        QImage blank(pixels.size(), pixels.format());
        blank.fill(QColor(redOf(clBtnFace), greenOf(clBtnFace), blueOf(clBtnFace)));
        return blank;
    }();
    EXPECT_EQ(pixels, expected);
}

TEST_F(MainWindowTest, NonNumericOffsetShowsTheErrorBoxAndTheWindowStaysUsable) {
    // The answer is queued before the click, because the handler asks for the text while Click is
    // still running.
    ui.enterTextNext("abc");
    form->Button6->Click();
    EXPECT_EQ(ui.errors(), QStringList{"'abc' is not a valid integer value"});
    EXPECT_EQ(state->firstCarOffset, 783616);

    // The window goes on answering: the next handler runs in full.
    ui.enterTextNext("$10");
    // A leading dollar sign marks hexadecimal, so "$10" is stored as 16. The changed offset shows
    // that the handler ran to its end after the earlier failure.
    form->Button6->Click();
    EXPECT_EQ(state->firstCarOffset, 16);
    // The button inside the group is clicked, so the new car index has to reach the state through
    // the control's own event handling. The error count then still stands at one, from "abc"
    // alone.
    form->RadioGroupGFX->button(3)->click();
    EXPECT_EQ(state->carIndex, 3);
    EXPECT_EQ(ui.errors().size(), 1);
}
