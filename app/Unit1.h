#pragma once
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/TForm.h"
#include "vcl/TPaintBox.h"
#include "vcl/TRadioGroup.h"
#include "vcl/TTimer.h"
#include "vcl/TTrackBar.h"
#include <cstdint>
#include <functional>

struct EditorState;
class TBitmap;

// The main window. This file lays out its controls and binds their events; each handler's body lives with
// the part of the program it belongs to (rom/, colour/, preview/, interchange/).
class TForm1 : public TForm {
  public:
    explicit TForm1(EditorState& state);

    TLabel* Label1;
    TLabel* Label3;
    TEdit* Edit1;
    TButton* Button1;
    TRadioGroup* RadioGroupGFX;
    TButton* Button2;
    TButton* Button3;
    TGroupBox* GroupBox1;
    TLabel* Label2;
    TPaintBox* PaintBox1;
    TLabel* speed;
    TTrackBar* TrackBar1;
    TRadioGroup* RadioGroup2;
    TTrackBar* TrackBarTimerSpeed;
    TButton* Button5;
    TButton* Button7;
    TButton* Button4;
    TRadioGroup* RadioGroup1;
    TButton* ButtonSaveImage;
    TButton* ButtonSaveAllImages;
    TButton* Button6;
    TButton* Button8;
    TButton* Button9;
    TButton* Button10;
    TButton* Button11;

    TOpenDialog* OpenDialogROMfile;
    TSaveDialog* SaveDialogExport;
    TOpenDialog* OpenDialogImport;
    TSavePictureDialog* SavePictureDialog1;
    TOpenPictureDialog* OpenPictureDialog1;
    TTimer* Timer1;

    // Application shell
    void FormCreate(TObject* sender);
    // Car block store
    void Button1Click(TObject* sender);
    void RadioGroupGFXClick(TObject* sender);
    void Button2Click(TObject* sender);
    void Button3Click(TObject* sender);
    void Button4Click(TObject* sender);
    void Button6Click(TObject* sender);
    // Palette choice
    void RadioGroup1Click(TObject* sender);
    // Preview and animation
    void PaintBox1Paint(TObject* sender);
    void TrackBar1Change(TObject* sender);
    void RadioGroup2Click(TObject* sender);
    void Timer1Timer(TObject* sender);
    void TrackBarTimerSpeedChange(TObject* sender);
    // Picture files
    void ButtonSaveImageClick(TObject* sender);
    void ButtonSaveAllImagesClick(TObject* sender);
    void Button8Click(TObject* sender);
    void Button9Click(TObject* sender);
    void Button10Click(TObject* sender);
    void Button11Click(TObject* sender);

    // Brings the preview up to date with the ROM and the editor state (nothing before a ROM is chosen).
    void refreshPreview();
    // Writes carBlock at the current car's position and says "Done!" or "Error!". With markUndo, a completed
    // write makes the block kept before the change the undo copy.
    void writeCarBlock(bool markUndo);
    void startAnimation();
    void stopAnimation();

  private:
    void createControls();
    void createComponents();
    void bindEvents();
    // Reads the chosen picture, which must be width x height, snaps it to the console's colours, has
    // encodeSprites put its sprites into carBlock, and writes the block with undo.
    void importPicture(int width, int height, const std::function<void(TBitmap&)>& encodeSprites);
    void setAnimationControls(bool running);
    // Writes carBlock at position and reports; true when the write completed.
    bool writeCarBlockAt(std::int64_t position);

    EditorState& state_;
};
