/*
 * Runs the window over an editor state of its own, and prepares and reads back the ROM files it
 * edits.
 */
#include "support/FormFixture.h"

FormFixture::FormFixture() : state(std::make_unique<EditorState>()), form(std::make_unique<TForm1>(*state)) {}

FormFixture::~FormFixture() {
    form.reset(); // the window goes before the state it works on
    state.reset();
}

QString FormFixture::makeRom(qint64 size, const QString& name) {
    const QString path = folder.path(name);
    writeFileBytes(path, patternBytes(size, 7));
    return path;
}

void FormFixture::browseRom(const QString& path) {
    // The answer is queued first: a dialog that opens with none queued is cancelled.
    ui.chooseFileNext(path);
    form->Button1->Click();
}

QByteArray FormFixture::romBlock(const QString& romPath, int car, std::int64_t firstCarOffset) {
    return readFileBytes(romPath).mid(firstCarOffset + std::int64_t(car) * carBlockSize, carBlockSize);
}
