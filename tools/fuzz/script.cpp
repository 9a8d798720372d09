// The libFuzzer target of the script language: compiles any text and runs, within small limits, what compiles.
//
//     tools/build fuzz fuzz-script && mkdir -p build/fuzz/corpus
//     build/fuzz/bin/fuzz-script -max_total_time=600 build/fuzz/corpus tests/platform/basic/scripts
#include "platform/basic/script_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptEngine engine;
    engine.Source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    engine.limits = {.bytes = 1 << 20, .steps = 2'000};
    engine.Run();
    return 0;
}
