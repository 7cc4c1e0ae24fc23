// Checks that each seed given runs the network at least once: the seeds that are meant to
// carry the fuzzer into the retouch stop doing so when the input decoding changes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "api_program.h"
#include "support/identity_hnx.h"

int main(int argc, char **argv)
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const long before = zelto::test::identity::runCount();
        zelto::fuzz::runApiProgram(bytes.data(), bytes.size());
        const long runs = zelto::test::identity::runCount() - before;
        std::fprintf(stderr, "%s: %ld network runs\n", argv[i], runs);
        failed += bytes.empty() || runs == 0 ? 1 : 0;
    }
    return argc > 1 && failed == 0 ? 0 : 1;
}
