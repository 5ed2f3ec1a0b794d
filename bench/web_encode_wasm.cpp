// The encoder alone in WebAssembly, for bench/web.sh: encode_bench's EncodeLargeAppPack (the
// same request of the same pictures as web_encode_native's) built with the web core's flags,
// without the core's reading of slots from JavaScript. Built by web/core with
// -DSIGILWORK_WEB_BENCH=ON.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "FakePixelSource.h"
#include "Generator.h"
#include "Pack_kinds.h"

namespace {

using namespace sigil;

testing::FilledSlots& Slots() {
    static testing::FilledSlots slots(kLargeAppIcons);
    return slots;
}

// encodeLargeAppPacks(count): the nanoseconds a pack took, over count packs.
double EncodeLargeAppPacks(int count) {
    const GenerationRequest request = Slots().Request("bench");
    std::vector<std::uint8_t> file;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        file = EncodeIconPack(request, "bench", 0).value_or(std::vector<std::uint8_t>());
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return file.empty() ? -1 : took.count() / count;
}

// largeAppPack(): the pack's bytes.
emscripten::val LargeAppPack() {
    const std::optional<std::vector<std::uint8_t>> file =
        EncodeIconPack(Slots().Request("bench"), "bench", 0);
    if (!file) return emscripten::val::null();
    return emscripten::val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(file->size(), file->data()));
}

}  // namespace

EMSCRIPTEN_BINDINGS(web_encode_wasm) {
    emscripten::function("encodeLargeAppPacks", &EncodeLargeAppPacks);
    emscripten::function("largeAppPack", &LargeAppPack);
}
