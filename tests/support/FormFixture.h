#pragma once
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "support/ScriptedModalUi.h"
#include "support/TestFiles.h"
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

// The real main window over a fresh editor state, with scripted dialogs and a scratch folder.
class FormFixture : public ::testing::Test {
  protected:
    FormFixture();
    ~FormFixture() override;

    // Writes a synthetic ROM (distinct bytes everywhere) of size bytes and returns its path.
    QString makeRom(qint64 size = 3 * 1024 * 1024, const QString& name = QStringLiteral("game.bin"));
    // Chooses path with Browse.
    void browseRom(const QString& path);
    // The bytes of car slot car's block in the ROM file as it stands (default offset).
    QByteArray romBlock(const QString& romPath, int car, std::int64_t firstCarOffset = defaultFirstCarOffset);

    ScriptedModalUi ui;
    TestFolder folder;
    std::unique_ptr<EditorState> state;
    std::unique_ptr<TForm1> form;
};
