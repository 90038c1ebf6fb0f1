// Any bytes applied as an IPS and a BPS patch to a fixed file: no crash, no reading or writing out of bounds.
// The bytes also split into two files, made into patches and applied back: they must give the second file.
#include "FuzzScratch.h"
#include "core/formats/BpsPatch.h"
#include "core/formats/IpsPatch.h"
#include <cstdint>

using namespace vortigan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QByteArray source = [] {
        QByteArray bytes(4096, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + 7);
        return bytes;
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IpsPatch::apply(source, bytes);
    BpsPatch::apply(source, bytes);

    const qsizetype half = bytes.size() / 2;
    const QByteArray original = bytes.left(half);
    const QByteArray modified = bytes.mid(half);
    if (const std::optional<QByteArray> ips = IpsPatch::make(original, modified))
        fuzzCheck(IpsPatch::apply(original, *ips) == modified, "an IPS patch does not give back its file");
    const std::optional<QByteArray> bps = BpsPatch::make(original, modified);
    fuzzCheck(bps.has_value(), "no BPS patch made");
    fuzzCheck(BpsPatch::apply(original, *bps) == modified, "a BPS patch does not give back its file");
    return 0;
}
