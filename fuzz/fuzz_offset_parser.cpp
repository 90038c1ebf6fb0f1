// Any text as a typed offset: the parser must not crash, and what it accepts must be the number written the
// usual way.
#include "FuzzScratch.h"
#include "core/model/OffsetParser.h"
#include <cstdint>

using namespace vortigan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<std::int32_t> offset = parseOffset(text, &error);
    if (offset)
        fuzzCheck(parseOffset(QString::number(*offset)) == offset, "a number does not read back as itself");
    else
        fuzzCheck(error.contains(QLatin1String("is not a valid integer value")),
                  "a refusal without its message");
    return 0;
}
