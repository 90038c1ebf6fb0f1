// The sprite editor window, offscreen: a pencil stroke of 20 pixels, each mouse event until its pixel is
// painted (median and 95th percentile of the events, as counters; the goal is one 60 Hz frame, 16 ms), and
// the release until the ROM is replaced, against Open Image writing the same sprite (goal: within 1.2x).
#include "RatioReporter.h"
#include "SyntheticRom.h"
#include "core/model/PalettePresets.h"
#include "editor/CarEditor.h"
#include "gui/SpriteCanvas.h"
#include "gui/SpriteEditorWindow.h"
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

using namespace vortigan;

namespace {

constexpr std::int64_t romSize = 4 * 1024 * 1024;
constexpr int strokePixels = 20;

struct EditorFixture {
    EditorFixture() {
        romPath = folder.filePath(QStringLiteral("synthetic.bin"));
        picturePath = folder.filePath(QStringLiteral("sprite.png"));
        if (!folder.isValid() || !writeSyntheticRom(romPath, romSize, 20240611))
            qFatal("cannot write the synthetic ROM");
        editor.openRom(romPath);
        editor.chooseCar(3);
        editor.chooseSprite(7);
        // A picture in the palette's own colours, so that Open Image matches every pixel.
        QImage picture(spriteSide, spriteSide, QImage::Format_RGB32);
        for (int y = 0; y < spriteSide; ++y)
            for (int x = 0; x < spriteSide; ++x)
                picture.setPixel(x, y, editor.palette().colour((x + y) % 16));
        if (!picture.save(picturePath))
            qFatal("cannot write the picture");
        window = std::make_unique<SpriteEditorWindow>(editor);
        window->show();
        canvas = window->findChild<SpriteCanvas*>(QStringLiteral("spriteCanvas"));
    }

    void mouse(QEvent::Type type, int x, int y) const {
        const int zoom = canvas->zoom();
        const QPointF at(x * zoom + zoom / 2, y * zoom + zoom / 2);
        QMouseEvent event(type, at, canvas->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }

    QTemporaryDir folder;
    QString romPath;
    QString picturePath;
    CarEditor editor;
    std::unique_ptr<SpriteEditorWindow> window;
    SpriteCanvas* canvas = nullptr;
};

// Each event of the stroke (the press and 19 moves, a pixel apart) until the canvas has painted it; the
// release, which writes the ROM, is left out.
void mouseEventToScreen(benchmark::State& run, EditorFixture& f) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> microseconds;
    int row = 0;
    for (auto _ : run) {
        row = (row + 1) % spriteSide;
        for (int i = 0; i < strokePixels; ++i) {
            const Clock::time_point start = Clock::now();
            f.mouse(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, 10 + i, row);
            f.canvas->repaint();
            microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        run.PauseTiming();
        f.mouse(QEvent::MouseButtonRelease, 10 + strokePixels - 1, row);
        run.ResumeTiming();
    }
    std::sort(microseconds.begin(), microseconds.end());
    if (!microseconds.empty()) {
        run.counters["event_median_us"] = microseconds[microseconds.size() / 2];
        run.counters["event_p95_us"] = microseconds[microseconds.size() * 95 / 100];
    }
}

// The release of a 20-pixel stroke until the ROM is replaced and the canvas shows it again.
void releaseToRom(benchmark::State& run, EditorFixture& f) {
    int row = 0;
    for (auto _ : run) {
        run.PauseTiming();
        row = (row + 1) % spriteSide;
        for (int i = 0; i < strokePixels; ++i)
            f.mouse(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, 10 + i, row);
        run.ResumeTiming();
        f.mouse(QEvent::MouseButtonRelease, 10 + strokePixels - 1, row);
    }
}

void openImage(benchmark::State& run, EditorFixture& f) {
    for (auto _ : run)
        if (!f.editor.openSprite(f.picturePath).isDone())
            run.SkipWithError("Open Image failed");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    auto fixture = std::make_unique<EditorFixture>();
    for (const auto& [name, body] :
         {std::pair{"Stroke/MouseEventToScreen", mouseEventToScreen},
          std::pair{"Stroke/ReleaseToRom", releaseToRom}, std::pair{"OpenImage/Sprite", openImage}})
        benchmark::RegisterBenchmark(name,
                                     [&fixture, body = body](benchmark::State& run) { body(run, *fixture); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter({{"Stroke/ReleaseToRom", "OpenImage/Sprite", Ratio::Of, 1.2}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fixture.reset();
    return 0;
}
