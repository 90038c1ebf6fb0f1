// The window as it opens: every control where it belongs with its caption, the focus chain, that every
// caption and indicator fits its control, and the starting state.
#include "WindowFixture.h"
#include "gui/PreviewWidget.h"
#include "gui/WindowStyle.h"
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

using namespace vortigan;

namespace {

// One expected control, as a row of the table below. The last three members have defaults, so most
// rows stop at the caption; a row that differs only in visibility must still spell out items and
// enabled, as "Up" does with {}, true, false.
struct ControlRow {
    const char* name;
    const char* className;
    const char* parent; // nullptr: the window itself
    QRect geometry;     // labels: only the top-left corner counts, their size is their text's
    QString caption;
    // Compared with itemsOf(), so it stays empty for a control that has no button group of its
    // own.
    QStringList items = {};
    bool enabled = true;
    bool visible = true;
};

// Tries the widget classes that carry text in turn. Anything else, such as a slider, gives a null
// QString, which compares equal to the "" in its row.
QString captionOf(const QWidget* widget) {
    if (auto* b = qobject_cast<const QAbstractButton*>(widget))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(widget))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(widget))
        return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(widget))
        return e->text();
    return {};
}

// Reads the buttons by id, from 0 up to the first id without a button. The ids must therefore run
// without a gap: with 0, 1 and 3 the list would end after two captions.
QStringList itemsOf(const QWidget* widget) {
    QStringList items;
    // Direct children only: previewBox is expected to have no items, although animationBox inside
    // it has "off" and "on".
    if (auto* group = widget->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly))
        for (int id = 0; group->button(id); ++id)
            items << group->button(id)->text();
    return items;
}

// Asks the box's style where it puts the frame or the caption. The option is filled in by hand
// because QGroupBox::initStyleOption() is protected. The result is in the box's own coordinates,
// the ones its child widgets' geometry uses.
QRect groupPart(const QGroupBox* box, QStyle::SubControl part) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    // The alignment decides where along the top edge the style places the caption.
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, part, box);
}

// Inside a group box's frame lines.
QRect insideFrame(const QGroupBox* box) {
    // Takes one pixel off each side: a frame of 104 x 178 at (0, 6) leaves 102 x 176 at (1, 7).
    return groupPart(box, QStyle::SC_GroupBoxFrame).adjusted(1, 1, -1, -1);
}

// The size in the widget's own font; with TextShowMnemonic an '&' that marks a shortcut key adds
// no width.
QSize textSize(const QWidget* widget, const QString& text) {
    return widget->fontMetrics().size(Qt::TextShowMnemonic, text);
}

// Where a control puts ink: a label's text or a group's frame and caption, not the whole rectangle, which
// may reach past a neighbour's edge without touching it.
QRect inkRect(const QWidget* widget) {
    // tightBoundingRect() measures from the baseline, so its top is negative; adding the ascent
    // counts it from the label's top edge instead. With a label at y 8, an ascent of 11 and a
    // glyph top of -9, the ink starts at 10. This takes the text to start at the label's top left
    // corner.
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        const QFontMetrics metrics = label->fontMetrics();
        return metrics.tightBoundingRect(label->text())
            .translated(label->pos() + QPoint(0, metrics.ascent()));
    }
    if (auto* box = qobject_cast<const QGroupBox*>(widget)) {
        const QFontMetrics metrics = box->fontMetrics();
        const QRect caption = groupPart(box, QStyle::SC_GroupBoxLabel);
        const QRect text = metrics.tightBoundingRect(box->title())
                               .translated(caption.left(), caption.top() + metrics.ascent());
        // Frame and caption are united because the caption may rise above the frame line. Moving
        // by pos() gives the parent's coordinates, as geometry() does below, so the results can be
        // compared between siblings only.
        return (groupPart(box, QStyle::SC_GroupBoxFrame) | text).translated(box->pos());
    }
    return widget->geometry();
}

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name apart from the tests that use
// WindowFixture directly.
class WindowLayout : public WindowFixture {};

TEST_F(WindowLayout, WindowIsFixedSizeWithMinimiseButNoMaximise) {
    EXPECT_EQ(window->windowTitle(), "Vortigan [SMD] car graphics extractor");
    EXPECT_EQ(window->size(), QSize(440, 344));
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    EXPECT_EQ(window->minimumSize(), QSize(440, 344));
    EXPECT_EQ(window->maximumSize(), QSize(440, 344));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // The measurements in the tests below depend on the style, so this pins the one they are taken
    // in.
    EXPECT_EQ(window->style()->name(), "windows");
}

// The buttons and menu items that need a ROM are disabled until one is chosen, and say why; choosing one
// enables them (the animation aside, which locks some of them: see the animation's tests).
TEST_F(WindowLayout, ControlsThatNeedARomWaitForOne) {
    const char* needRom[] = {"exportButton",    "importButton",     "saveSpriteButton",
                             "saveSheetButton", "openSpriteButton", "openSheetButton"};
    // The palette box carries its context menu as widget actions. Their number is asserted first,
    // so that the loop over them cannot pass by finding none.
    const QList<QAction*> menu = control<QWidget>("paletteBox")->actions();
    ASSERT_EQ(menu.size(), 3);
    // Both passes use the same window, so the one without a ROM has to come first.
    for (const bool withRom : {false, true}) {
        SCOPED_TRACE(withRom ? "with a ROM" : "without a ROM");
        if (withRom)
            openRom();
        for (const char* name : needRom) {
            EXPECT_EQ(button(name)->isEnabled(), withRom) << name;
            EXPECT_EQ(button(name)->toolTip(),
                      withRom ? QString() : QStringLiteral("Choose a ROM first (Browse)"))
                << name;
        }
        for (const QAction* action : menu)
            EXPECT_EQ(action->isEnabled(), withRom) << action->text().toStdString();
        // These four must stay enabled in both passes: none of them waits for a ROM.
        for (const char* name :
             {"undoButton", "changeOffsetButton", "savePaletteButton", "openPaletteButton"})
            EXPECT_TRUE(button(name)->isEnabled()) << name;
    }
}

TEST_F(WindowLayout, EveryControlHasItsClassParentPlaceAndCaption) {
    // In the order of the button ids, from 0, as itemsOf() collects them.
    const QStringList cars{"Kestrane",    "Vollux", "Grimbor", "Tarrask", "Oskarel",
                           "- Explosion", "? (7)",  "? (8)",   "? (9)",   "? (10)"};
    const QStringList palettes{"black", "blue", "red", "green", "yellow", "import colors", "custom colors"};
    // Places are relative to the parent: spritePreview at (8, 15) in previewBox, itself at (107,
    // 27), appears at (115, 42) in the window. The zero sizes of the labels are placeholders that
    // the geometry check replaces.
    const std::vector<ControlRow> rows = {
        {"romFileLabel", "QLabel", nullptr, {2, 8, 0, 0}, "ROM file:"},
        {"versionLabel", "QLabel", nullptr, {302, 326, 0, 0}, "vortigan-cars " VORTIGAN_VERSION},
        {"romPathEdit", "QLineEdit", nullptr, {52, 5, 309, 21}, ""},
        {"openRomButton", "QPushButton", nullptr, {361, 3, 75, 25}, "Browse"},
        {"carBox", "QGroupBox", nullptr, {2, 27, 104, 184}, "car", cars},
        {"exportButton", "QPushButton", nullptr, {2, 240, 75, 25}, "Export ->", {}, false},
        {"importButton", "QPushButton", nullptr, {2, 214, 59, 25}, "Import <-", {}, false},
        {"previewBox", "QGroupBox", nullptr, {107, 27, 206, 301}, "sprite preview"},
        {"spriteNumberLabel", "QLabel", "previewBox", {187, 213, 0, 0}, "1"},
        {"spritePreview", "vortigan::PreviewWidget", "previewBox", {8, 15, 192, 192}, ""},
        {"speedLabel", "QLabel", "previewBox", {165, 258, 0, 0}, "speed"},
        {"spriteSlider", "QSlider", "previewBox", {0, 213, 187, 28}, ""},
        {"animationBox", "QGroupBox", "previewBox", {8, 240, 80, 31}, "Animation", {"off", "on"}},
        {"speedSlider", "QSlider", "previewBox", {1, 273, 202, 26}, "", {}, false},
        {"upButton", "QPushButton", "previewBox", {90, 245, 37, 18}, "Up", {}, true, false},
        {"downButton", "QPushButton", "previewBox", {126, 245, 37, 18}, "Down", {}, true, false},
        {"undoButton", "QPushButton", nullptr, {63, 217, 43, 19}, "Undo"},
        {"paletteBox", "QGroupBox", nullptr, {316, 27, 120, 109}, "palette:", palettes},
        {"saveSpriteButton", "QPushButton", nullptr, {316, 142, 87, 25}, "Save Image", {}, false},
        {"saveSheetButton", "QPushButton", nullptr, {316, 169, 87, 25}, "Save All Images", {}, false},
        {"changeOffsetButton", "QPushButton", nullptr, {2, 303, 82, 25}, "Change Offset"},
        {"openSpriteButton", "QPushButton", nullptr, {316, 209, 87, 25}, "Open Image", {}, false},
        {"openSheetButton", "QPushButton", nullptr, {316, 235, 87, 25}, "Open All Images", {}, false},
        {"savePaletteButton", "QPushButton", nullptr, {316, 272, 75, 17}, "Save Palette"},
        {"openPaletteButton", "QPushButton", nullptr, {316, 288, 75, 17}, "Open Palette"},
    };
    // Collects the names of the table for the search for strays at the end. A child without an
    // object name fails there too, as the empty name is not in the list.
    QStringList named;
    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.name);
        named << row.name;
        auto* widget = control<QWidget>(row.name);
        ASSERT_NE(widget, nullptr);
        // The exact class and not a base of it; the meta-object includes the namespace, hence
        // "vortigan::PreviewWidget" in the table.
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        const QWidget* parent = row.parent ? control<QWidget>(row.parent) : window.get();
        EXPECT_EQ(widget->parentWidget(), parent);
        const bool label = qobject_cast<QLabel*>(widget) != nullptr;
        EXPECT_EQ(widget->geometry(),
                  label ? QRect(row.geometry.topLeft(), widget->sizeHint()) : row.geometry);
        EXPECT_EQ(captionOf(widget), row.caption);
        EXPECT_EQ(itemsOf(widget), row.items);
        EXPECT_EQ(widget->isEnabled(), row.enabled);
        // isHidden() tells whether the control itself is hidden; isVisible() would also be false
        // for every control while the window is not shown.
        EXPECT_EQ(!widget->isHidden(), row.visible);
    }
    // Nothing else sits on the window or in the preview box.
    for (const QWidget* parent : {static_cast<QWidget*>(window.get()), control<QWidget>("previewBox")})
        for (const QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(named.contains(child->objectName())) << child->objectName().toStdString();

    EXPECT_TRUE(control<QLineEdit>("romPathEdit")->isReadOnly());
    EXPECT_EQ(slider("spriteSlider")->minimum(), 0);
    // 0 to 44 makes 45 positions, as many as the 48 x 48 pictures that fit a 432 x 240 sheet: 9
    // across and 5 down.
    EXPECT_EQ(slider("spriteSlider")->maximum(), 44);
    EXPECT_EQ(slider("speedSlider")->minimum(), 0);
    EXPECT_EQ(slider("speedSlider")->maximum(), 200);
    EXPECT_EQ(slider("speedSlider")->tickInterval(), 10);
    // "off" and "on" stand side by side, in one row.
    EXPECT_EQ(item("animationChoice", 1)->geometry().top(), item("animationChoice", 0)->geometry().top());
}

// Tab goes through the focusable controls in the order the window was laid out for.
TEST_F(WindowLayout, FocusChainFollowsTheTabOrder) {
    // Hidden and disabled controls keep their place in Qt's focus chain, so "upButton" and
    // "exportButton" are listed although neither can take the focus at the start.
    const QStringList expected = {"romPathEdit",      "openRomButton",   "carBox",
                                  "exportButton",     "importButton",    "spriteSlider",
                                  "animationBox",     "speedSlider",     "upButton",
                                  "downButton",       "undoButton",      "paletteBox",
                                  "saveSpriteButton", "saveSheetButton", "changeOffsetButton",
                                  "openSpriteButton", "openSheetButton", "savePaletteButton",
                                  "openPaletteButton"};
    QStringList chain;
    QWidget* widget = window.get();
    // The chain is a ring, so the walk ends when it is back at the window. The limit stops the
    // test from hanging should the ring not lead back there.
    for (int steps = 0; steps < 1000; ++steps) {
        widget = widget->nextInFocusChain();
        if (widget == window.get())
            break;
        // Leaves out what Tab does not stop at, such as labels.
        if (!(widget->focusPolicy() & Qt::TabFocus))
            continue;
        // A radio button stands for its group.
        const QString name =
            qobject_cast<QRadioButton*>(widget) ? widget->parentWidget()->objectName() : widget->objectName();
        // Folds neighbours of the same name into one entry: the ten car buttons and their box
        // count once as "carBox". A group split by another control would appear twice and fail the
        // comparison.
        if (chain.isEmpty() || chain.back() != name)
            chain << name;
    }
    EXPECT_EQ(chain, expected);
}

// The layout was drawn for 13-pixel indicators and captions on the frame line: in the window's style every
// text, indicator and radio button must sit inside its control and nothing may overlap.
TEST_F(WindowLayout, EveryCaptionAndIndicatorFitsItsControl) {
#ifdef _WIN32
    if (!QFontInfo(window->font()).exactMatch())
        SKIP_ON_WINDOWS("Tahoma, the face the layout was measured for, is missing (as under Wine)");
#endif
    // Showing the window makes Qt polish the widgets, which applies the style and fonts before
    // anything is measured.
    window->show();
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Names starting with "qt_" belong to children that Qt creates inside its own widgets.
        if (widget->isHidden() || widget->objectName().startsWith("qt_"))
            continue;
        // Widgets without an object name are traced by their caption.
        SCOPED_TRACE(widget->objectName().isEmpty() ? captionOf(widget).toStdString()
                                                    : widget->objectName().toStdString());
        const QRect own = widget->rect();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_GE(own.width(), label->sizeHint().width());
            EXPECT_GE(own.height(), label->sizeHint().height());
            // Having room for its text is not enough: the label must also lie wholly within its
            // parent.
            EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // QPushButton's size hint adds the style's 75 x 23 minimum, which Undo or the palette buttons
            // were never drawn for: what must fit is the caption, in the room the style leaves for it.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QSize text = textSize(button, button->text());
            EXPECT_LE(text.width(), room.width());
            EXPECT_LE(text.height(), room.height());
        } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = radio->text();
            const QRect indicator =
                radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
            const QRect room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
            EXPECT_TRUE(own.contains(indicator)) << indicator.width() << "x" << indicator.height();
            // The text area must start clear of the indicator, or the style would draw the caption
            // over the button's circle.
            EXPECT_FALSE(room.intersects(indicator));
            const QSize text = textSize(radio, radio->text());
            EXPECT_LE(text.width(), room.width());
            EXPECT_LE(text.height(), room.height());
            // Inside the group's frame and below its caption.
            auto* box = qobject_cast<QGroupBox*>(radio->parentWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(insideFrame(box).contains(radio->geometry()));
            EXPECT_GT(radio->geometry().top(), groupPart(box, QStyle::SC_GroupBoxLabel).bottom());
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            const QRect caption = groupPart(box, QStyle::SC_GroupBoxLabel);
            EXPECT_LE(textSize(box, box->title()).width(), caption.width());
            EXPECT_TRUE(own.contains(caption));
        } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QSlider*>(widget)) {
            // Only the height is checked: the width of a path field or a slider is free, while too
            // little height would cut off text, handle or ticks.
            EXPECT_LE(widget->sizeHint().height(), widget->height());
        }
        // Handles and tick marks above the frame of the group they are in.
        auto* group = qobject_cast<QGroupBox*>(widget->parentWidget());
        // Only the bottom edge counts, since spriteSlider starts at x 0, on the frame's left side,
        // and would fail a contains(). speedSlider, at y 273 and 26 high, ends at row 298; in a
        // box 301 high whose frame reaches the last row, 300, the inside ends at 299.
        if (group && qobject_cast<QSlider*>(widget)) {
            EXPECT_LE(widget->geometry().bottom(), insideFrame(group).bottom());
        }
        // No two controls side by side overlap, but for the pixel row that "Save Palette" and "Open Palette"
        // have always shared.
        for (QWidget* sibling :
             widget->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (sibling == widget || sibling->isHidden() || sibling->objectName().startsWith("qt_"))
                continue;
            // Whole rectangles would be too strict here: versionLabel starts at (302, 326), while
            // previewBox reaches column 312 and row 327, so the two rectangles cross even when the
            // text lies below the frame.
            const QRect overlap = inkRect(widget) & inkRect(sibling);
            const QStringList pair{widget->objectName(), sibling->objectName()};
            // Save Palette covers rows 272 to 288 and Open Palette starts at 288, which makes
            // exactly one common row. The pair is met twice, once from each side, so the names are
            // looked up in either order.
            if (pair.contains("savePaletteButton") && pair.contains("openPaletteButton"))
                EXPECT_EQ(overlap.height(), 1);
            else
                EXPECT_TRUE(overlap.isEmpty()) << sibling->objectName().toStdString();
        }
    }
}

TEST_F(WindowLayout, StartsWithTheFirstCarRedPaletteAndTheAnimationStopped) {
    EXPECT_TRUE(item("carChoice", 0)->isChecked());
    // The ids of the palette buttons are the PalettePreset values.
    EXPECT_TRUE(item("paletteChoice", int(PalettePreset::Red))->isChecked());
    EXPECT_TRUE(item("animationChoice", 0)->isChecked());
    EXPECT_EQ(slider("spriteSlider")->value(), 0);
    // The label counts sprites from 1, the slider from 0.
    EXPECT_EQ(control<QLabel>("spriteNumberLabel")->text(), "1");
    EXPECT_EQ(slider("speedSlider")->value(), 150);
    auto* timer = control<QTimer>("animationTimer");
    EXPECT_FALSE(timer->isActive());
    // The interval is already set while the timer stands still.
    EXPECT_EQ(timer->interval(), 51);
    EXPECT_EQ(control<QLineEdit>("romPathEdit")->text(), "");
    EXPECT_FALSE(editor.hasRom());
    EXPECT_TRUE(seam.shown.empty()); // starting up asks nothing and says nothing
}

// Before a ROM is chosen the preview is the window's own colour, in whatever style is in use.
TEST_F(WindowLayout, EmptyPreviewHasTheWindowColour) {
    window->show();
    const QColor windowColour = window->palette().color(QPalette::Window);
    const QImage shown = shownPreview();
    // Asserted before the loops, which would find nothing wrong in an empty image.
    ASSERT_EQ(shown.size(), QSize(192, 192));
    // ASSERT ends the test at the first wrong pixel; EXPECT could report up to 192 x 192 = 36864
    // of them.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y), windowColour.rgb()) << x << "," << y;
    // The same colour as the window around the controls.
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Column 438 is free of controls: the rightmost ones, paletteBox and Browse, end at column 435
    // of the 440.
    EXPECT_EQ(whole.pixel(438, 200), windowColour.rgb());
}

TEST(WindowStyle, AStyleIsRequestedByTheCommandLineOrTheEnvironment) {
    // The environment is shared by the whole process, so the value found is put back at the end.
    // The checks in between are EXPECTs, which do not leave the test early.
    const QByteArray override = qgetenv("QT_STYLE_OVERRIDE");
    // Cleared so that the command line alone decides the cases below.
    qunsetenv("QT_STYLE_OVERRIDE");
    // Qt takes an option with one dash or two, and its value after '=' or as the next argument.
    // "-stylesheet" begins with "-style" but asks for no style, so comparing just the beginning of
    // an argument would get it wrong.
    const std::vector<std::pair<std::vector<const char*>, bool>> cases = {
        {{"vortigan-cars"}, false},
        {{"vortigan-cars", "-style", "fusion"}, true},
        {{"vortigan-cars", "-style=fusion"}, true},
        {{"vortigan-cars", "--style", "fusion"}, true},
        {{"vortigan-cars", "-stylesheet", "look.qss"}, false},
        {{"vortigan-cars", "-platform", "offscreen"}, false},
    };
    for (const auto& [arguments, requested] : cases) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(widgetStyleRequested(int(arguments.size()), arguments.data()), requested);
    }
    // The variable alone must be enough, with nothing but the program's name on the command line.
    qputenv("QT_STYLE_OVERRIDE", "fusion");
    const char* plain[] = {"vortigan-cars"};
    EXPECT_TRUE(widgetStyleRequested(1, plain));
    // qgetenv() gives an empty array for an unset variable, so one that was set but empty ends up
    // unset as well.
    if (override.isEmpty())
        qunsetenv("QT_STYLE_OVERRIDE");
    else
        qputenv("QT_STYLE_OVERRIDE", override);
}
