// The form layer's rules: when handlers fire, how failures in them are shown, and the bitmap and canvas
// operations the program relies on.
#include "support/ScriptedModalUi.h"
#include "support/TestFiles.h"
#include "vcl/Controls.h"
#include "vcl/Exception.h"
#include "vcl/StrToInt.h"
#include "vcl/TBitmap.h"
#include "vcl/TRadioGroup.h"
#include "vcl/TTimer.h"
#include "vcl/TTrackBar.h"
#include <QRadioButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// No handler is bound yet, so filling the group cannot disturb what a test records. The tests also
// need it to start with none of its items selected: they pick index 0, 1 or 2 first and expect
// that to count as a change.
std::unique_ptr<TRadioGroup> groupOfThree() {
    auto group = std::make_unique<TRadioGroup>(nullptr);
    group->SetItems({"a", "b", "c"});
    return group;
}

} // namespace

TEST(EventRules, ItemIndexChangedFromCodeFiresAtOnceAndOnlyOnChange) {
    auto group = groupOfThree();
    std::vector<int> seen;
    // The handler reads the index back, so seen shows not only that it ran but that the new index
    // was already stored when it did.
    group->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, group.get());
        seen.push_back(group->ItemIndex());
    };
    group->SetItemIndex(1);
    EXPECT_EQ(seen, std::vector<int>{1}); // already ran, before the next statement
    group->SetItemIndex(1);
    EXPECT_EQ(seen, std::vector<int>{1});
    // -1 clears the selection. That is a change like any other, so the handler runs once more and
    // button 1 must lose its mark.
    group->SetItemIndex(-1);
    EXPECT_EQ(seen, (std::vector<int>{1, -1}));
    EXPECT_FALSE(group->button(1)->isChecked());
}

TEST(EventRules, ClickingARadioButtonFiresOnlyWhenTheSelectionMoves) {
    auto group = groupOfThree();
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    group->button(2)->click();
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    // Qt emits clicked even for a radio button that is already checked, so OnClick has to follow
    // the change of index and not the signal.
    group->button(2)->click();
    EXPECT_EQ(clicks, 1);
}

TEST(EventRules, PositionChangedFromCodeOrSliderFiresOnlyOnChange) {
    TTrackBar bar(nullptr);
    bar.SetMax(44);
    std::vector<int> seen;
    bar.OnChange = [&](TObject*) { seen.push_back(bar.Position()); };
    bar.SetPosition(5);
    bar.SetPosition(5);
    // Moves the slider one single step, as an arrow key would, without going through SetPosition:
    // 5 becomes 6. The repeated SetPosition(5) above adds no entry.
    static_cast<QSlider*>(bar.widget())->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(seen, (std::vector<int>{5, 6}));
}

TEST(EventRules, SettingsMadeBeforeAHandlerIsBoundFireNothing) {
    TTrackBar bar(nullptr);
    bar.SetMax(200);
    bar.SetPosition(10);
    int changes = 0;
    // Binding a handler must not replay earlier changes: the position already went to 10, yet the
    // count stays 0.
    bar.OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(bar.Position(), 10);
}

TEST(EventRules, DisabledTimerDeliversNoTicks) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(1);
    // Tick is called by hand, so the test need not wait for the interval to pass. This call
    // counts; the one after SetEnabled(false) does not.
    timer.Tick();
    timer.SetEnabled(false);
    timer.Tick();
    EXPECT_EQ(ticks, 1);
}

TEST(HandlerFailures, EscapingExceptionIsShownOnceAndStopsTheOuterHandler) {
    // Has to exist before a handler fails, so that the error is recorded here and no real box
    // blocks the test.
    ScriptedModalUi ui;
    auto group = groupOfThree();
    group->OnClick = [](TObject*) { throw Exception("nested failure"); };
    TButton button(nullptr);
    bool outerFinished = false;
    button.OnClick = [&](TObject*) {
        group->SetItemIndex(0); // the nested handler's failure passes through here
        outerFinished = true;
    };
    // Click runs the outer handler, which changes the group and so runs the nested one. The
    // exception leaves the nested handler uncaught, unwinds the outer one before outerFinished is
    // set, and is caught only at the outermost level, hence a single error.
    button.Click();
    EXPECT_FALSE(outerFinished);
    EXPECT_EQ(ui.errors(), QStringList{"nested failure"});

    // The program goes on: the next event runs normally.
    button.OnClick = [&](TObject*) { outerFinished = true; };
    button.Click();
    EXPECT_TRUE(outerFinished);
    EXPECT_EQ(ui.errors().size(), 1);
}

TEST(HandlerFailures, ExceptionsOfOtherKindsAreShownToo) {
    ScriptedModalUi ui;
    TButton button(nullptr);
    // std::runtime_error does not derive from Exception, so this takes the second catch in
    // fireEvent, which shows the text of what().
    button.OnClick = [](TObject*) { throw std::runtime_error("out of range"); };
    button.Click();
    EXPECT_EQ(ui.errors(), QStringList{"out of range"});
}

TEST(StrToIntConversion, AcceptsDecimalAndHexadecimalWithSignsAndLeadingBlanks) {
    // $BF500 is 11 * 65536 + 15 * 4096 + 5 * 256 = 783616. A sign comes before the prefix, so -$10
    // is -16, and both ends of the 32-bit range are still accepted.
    const std::vector<std::pair<QString, std::int32_t>> good = {{"783616", 783616},
                                                                {"$BF500", 783616},
                                                                {"$bf500", 783616},
                                                                {"xBF500", 783616},
                                                                {"XBF500", 783616},
                                                                {"0xBF500", 783616},
                                                                {"0XbF500", 783616},
                                                                {"  42", 42},
                                                                {"-5", -5},
                                                                {"+7", 7},
                                                                {"-$10", -16},
                                                                {"2147483647", 2147483647},
                                                                {"-2147483648", INT32_MIN},
                                                                {"$7FFFFFFF", 2147483647},
                                                                {"007", 7}};
    for (const auto& [text, value] : good) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(StrToInt(text), value);
    }
}

TEST(StrToIntConversion, RejectsEverythingElseWithTheInvalidIntegerMessage) {
    // Blanks are allowed in front but not behind, and a prefix needs at least one digit.
    // 2147483648 and -2147483649 lie one step outside the 32-bit range, and $100000000 needs 33
    // bits.
    const QStringList bad = {"abc", "",           " ",           "12 ",        "1.5",   "$",   "0x",
                             "--1", "2147483648", "-2147483649", "$100000000", "12abc", "$G1", "1e3"};
    for (const QString& text : bad) {
        SCOPED_TRACE(text.toStdString());
        try {
            StrToInt(text);
            // Reached only when StrToInt returns. An exception of another type is not caught below
            // and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            // The message quotes the text as given, blanks included: "12 " appears as '12 '.
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
}

TEST(Bitmaps, NewBitmapIsEmptyTwentyFourBitAndResizingKeepsPixels) {
    TBitmap bitmap;
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    // The height is still 0 here, so the width must be remembered until there are rows. 49 pixels
    // take 147 bytes, which pad to 148, so a row step of width * 3 would be wrong.
    bitmap.SetWidth(49);
    bitmap.SetHeight(2);
    // The byte writes below rely on three bytes per pixel in the order blue, green, red, so the
    // test stops here if the layout differs.
    ASSERT_EQ(bitmap.image().format(), QImage::Format_BGR888);
    EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), bitmap.image().bytesPerLine()); // padded rows
    EXPECT_EQ(bitmap.image().pixel(48, 1), qRgb(0, 0, 0));                             // new pixels are black
    std::uint8_t* row = bitmap.ScanLine(1);
    row[0] = 0x10; // blue
    row[1] = 0x20; // green
    row[2] = 0x30; // red
    EXPECT_EQ(bitmap.image().pixel(0, 1), qRgb(0x30, 0x20, 0x10));
    // The row step shrinks from 148 to 12 bytes, so pixels survive only if they are copied row by
    // row. Do not use row after this: resizing may replace the storage it points into.
    bitmap.SetWidth(3);
    bitmap.SetHeight(3);
    EXPECT_EQ(bitmap.image().pixel(0, 1), qRgb(0x30, 0x20, 0x10));
    EXPECT_EQ(bitmap.image().pixel(2, 2), qRgb(0, 0, 0));

    // A QImage with no width is null and reports a height of 0 too, so the bitmap must remember
    // its height and format apart from the image.
    bitmap.SetWidth(0);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
}

TEST(Bitmaps, AssignCopiesWithoutTyingTheTwoTogether) {
    TBitmap a;
    a.SetSize(2, 1);
    TBitmap b;
    b.Assign(a);
    // QImage copies share their pixels until one is written to; this write must give b its own. a
    // still holds the black it was created with.
    b.ScanLine(0)[0] = 0xFF;
    EXPECT_EQ(a.ScanLine(0)[0], 0);
    EXPECT_EQ(b.Width(), 2);
}

TEST(Bitmaps, PixelFormatConversionKeepsColours) {
    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50)});
    // Fills with palette index 1, not with a colour, so all three pixels are (200, 100, 50).
    indexed.fill(1);
    TBitmap bitmap;
    bitmap.setImage(indexed);
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    const std::uint8_t* row = bitmap.ScanLine(0);
    // Pixel 2 starts at byte 2 * 3 = 6, with blue first and red last.
    EXPECT_EQ(row[6], 50);
    EXPECT_EQ(row[7], 100);
    EXPECT_EQ(row[8], 200);
    bitmap.SetPixelFormat(pf32bit);
    EXPECT_EQ(bitmap.image().pixel(2, 0), qRgb(200, 100, 50));
}

TEST(Bitmaps, StretchDrawRepeatsEachPixelAsABlock) {
    TBitmap small;
    small.SetSize(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            std::uint8_t* p = small.ScanLine(y) + 3 * x;
            // Blue and red together give each of the four pixels its own colour, so swapped axes
            // or channels would show.
            p[0] = static_cast<std::uint8_t>(10 * x + y);
            p[1] = 0x80;
            p[2] = static_cast<std::uint8_t>(x + 2 * y + 1);
        }
    // The first format has the source's byte layout; the second, with four bytes per pixel, needs
    // a conversion.
    for (QImage::Format targetFormat : {QImage::Format_BGR888, QImage::Format_RGB32}) {
        SCOPED_TRACE(targetFormat);
        TBitmap big;
        QImage blank(8, 12, targetFormat);
        blank.fill(Qt::white);
        big.setImage(blank);
        // The area is 8 x 8, from row 4 down, so each source pixel covers 4 x 4.
        big.Canvas().StretchDraw(Rect(0, 4, 8, 12), small);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 8; ++x) {
                // For example, (5, 9) takes source pixel (5 / 4, (9 - 4) / 4) = (1, 1). Rows 0 to
                // 3 lie outside the area and stay white.
                const QRgb expected = y < 4 ? qRgb(255, 255, 255) : small.image().pixel(x / 4, (y - 4) / 4);
                ASSERT_EQ(big.image().pixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST(Bitmaps, DrawAndCopyRectClipAtTheEdges) {
    TBitmap source;
    source.SetSize(4, 4);
    // The low byte of a colour is red, so this is pure red, unlike in a QRgb.
    source.Canvas().Fill(0x0000FF);
    TBitmap target;
    target.SetSize(6, 6);
    target.Canvas().Draw(4, 4, source); // only a 2 x 2 corner fits
    EXPECT_EQ(target.image().pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(target.image().pixel(3, 3), qRgb(0, 0, 0));

    TBitmap cell;
    cell.SetSize(2, 2);
    // Right and bottom are excluded, so this reads columns and rows 3 and 4. Only (4, 4) is red,
    // and it lands at (1, 1).
    cell.Canvas().CopyRect(Rect(0, 0, 2, 2), target.Canvas(), Rect(3, 3, 5, 5));
    EXPECT_EQ(cell.image().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(cell.image().pixel(1, 1), qRgb(255, 0, 0));
}

TEST(Bitmaps, SavesTwentyFourBitBmpAndLoadsItBack) {
    TestFolder folder;
    TBitmap bitmap;
    bitmap.SetSize(5, 3);
    // Bytes 12 to 14 are the last pixel of the last row, so lost padding or a wrong row order
    // would show.
    bitmap.ScanLine(2)[12] = 0x12;
    bitmap.ScanLine(2)[13] = 0x34;
    bitmap.ScanLine(2)[14] = 0x56;
    const QString path = folder.path("picture.bmp");
    bitmap.SaveToFile(path);
    const QByteArray bytes = readFileBytes(path);
    // The two BMP headers take 14 + 40 bytes; the check also keeps the reads below in range.
    ASSERT_GE(bytes.size(), 54);
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(bytes[28], 24); // bits per pixel

    TBitmap loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Width(), 5);
    EXPECT_EQ(loaded.Height(), 3);
    EXPECT_EQ(loaded.image().convertToFormat(QImage::Format_RGB32).pixel(4, 2), qRgb(0x56, 0x34, 0x12));
}

TEST(Bitmaps, FailuresToLoadOrSaveRaiseExceptionsNamingTheFile) {
    TestFolder folder;
    const QString garbage = folder.path("garbage.bmp");
    writeFileBytes(garbage, "this is no picture");
    TBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromFile(garbage), EInvalidGraphic);
    EXPECT_THROW(bitmap.LoadFromFile(folder.path("missing.bmp")), EInvalidGraphic);

    // Gives the bitmap pixels, so the failure comes from the folder that does not exist and not
    // from an empty picture.
    bitmap.SetSize(2, 2);
    const QString unwritable = folder.path("no-such-folder/picture.bmp");
    try {
        bitmap.SaveToFile(unwritable);
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(unwritable)) << e.Message().toStdString();
    }
}
