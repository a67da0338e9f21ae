// Writes the model reader's answer for each model file given, prefixed with the byte that
// makes fuzz_model_import decode it: the seeds of its hand-back half.
//   fuzz_model_handback_seeds OUTPUT_FOLDER MODEL...
#include <cstdio>
#include <fstream>
#include <string>

#include "scene/model_handback.hpp"
#include "scene/model_import.hpp"
#include "scene/model_reader.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER MODEL...\n", argv[0]);
        return 2;
    }
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        tavro::ModelData model;
        std::string error;
        if (!tavro::readModelFile(argv[i], tavro::modelImportFlags, model, error)) continue;
        const std::vector<std::uint8_t> bytes = tavro::encodeModelData(model);
        std::ofstream out(std::string(argv[1]) + "/handback-" + std::to_string(i), std::ios::binary);
        out.put('\x01');
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ++written;
    }
    std::printf("%d hand-back seeds\n", written);
    return 0;
}
