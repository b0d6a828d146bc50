// The setup-file reader on any file, then the date and time texts of any broken-down
// time: the bytes the file has are taken, and no text outgrows its buffer.
#include <climits>
#include <cstring>
#include <ctime>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include "fuzz/memfile.h"
#include "higraph/showtopt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file;
    static std::string path;
    FuzzedDataProvider in(data, size);
    struct tm tm = {};
    tm.tm_sec = in.ConsumeIntegral<int>();
    tm.tm_min = in.ConsumeIntegral<int>();
    tm.tm_hour = in.ConsumeIntegral<int>();
    tm.tm_mday = in.ConsumeIntegral<int>();
    tm.tm_mon = in.ConsumeIntegral<int>();
    tm.tm_year = in.ConsumeIntegral<int>();
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    file.Put(bytes.data(), bytes.size());
    path = file.path;
    pSetupFileName = path.c_str();

    TimeSetup = {DefaultDateFmt, 0, DefaultTimeFmt};
    GotSetup = 0;
    ReadSetup();
    FUZZ_CHECK(GotSetup == 1);
    const unsigned char want[3] = {bytes.size() > 12 ? bytes[12] : DefaultDateFmt,
                                   bytes.size() > 13 ? bytes[13] : (unsigned char)0,
                                   bytes.size() > 14 ? bytes[14] : DefaultTimeFmt};
    FUZZ_CHECK(TimeSetup.DateFmt == want[0] && TimeSetup.Filler == want[1] &&
               TimeSetup.TimeFmt == want[2]);

    // Buffers of exactly the sizes the callers give, on the heap so that one byte too
    // many is caught.
    std::unique_ptr<char[]> date(new char[10]), time(new char[12]);
    FUZZ_CHECK(FormatDate(date.get(), &tm) == date.get());
    FUZZ_CHECK(FormatTime(time.get(), &tm) == time.get());
    FUZZ_CHECK(std::strlen(date.get()) <= 9 && std::strlen(time.get()) <= 11);
    return 0;
}
