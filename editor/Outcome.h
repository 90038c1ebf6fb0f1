#pragma once
#include <QRgb>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

namespace vortigan {

// What an editor operation did. Operations never show anything and never throw for a failure they expect:
// a front end turns the outcome into a message box, or a line on standard error and an exit status.
struct Outcome {
    enum class Status {
        Done,        // the operation did what was asked
        NothingDone, // there was nothing to do (no ROM chosen, no undo copy): nothing changed
        Failed,      // reading or writing a file failed: nothing was changed; reason says why
        Refused,     // the input cannot be used (a damaged picture, not a number, a file that cannot be
                     // created): nothing was changed; reason is the whole message for the user
        WrongSize,   // a picture of the wrong size: nothing was changed
    };

    Status status = Status::Done;
    QString reason;
    QSize expectedSize; // WrongSize: the size the picture must have
    QSize actualSize;   // WrongSize: the size it has
    // A picture import that wrote: the pixels whose colour matched no palette colour (they became colour 0)
    // and those colours, distinct, in the order first met.
    std::int64_t unmatchedPixels = 0;
    std::vector<QRgb> unmatchedColours;
    // Done, with something the user should know though nothing went wrong (an export that ran past the end of
    // the ROM, colour words taken as the console reads them): the whole message, empty when there is none.
    QString warning;

    bool isDone() const { return status == Status::Done; }

    static Outcome done() { return {}; }
    static Outcome nothingDone() { return withStatus(Status::NothingDone, {}); }
    static Outcome failed(const QString& reason) { return withStatus(Status::Failed, reason); }
    static Outcome refused(const QString& reason) { return withStatus(Status::Refused, reason); }
    static Outcome wrongSize(QSize expected, QSize actual) {
        Outcome outcome = withStatus(Status::WrongSize, {});
        outcome.expectedSize = expected;
        outcome.actualSize = actual;
        return outcome;
    }

  private:
    static Outcome withStatus(Status status, const QString& reason) {
        Outcome outcome;
        outcome.status = status;
        outcome.reason = reason;
        return outcome;
    }
};

// "12 pixels match no palette colour (#FF0000, #00FF00)": the count and up to eight of the colours.
QString describeUnmatchedColours(const Outcome& outcome);

} // namespace vortigan
