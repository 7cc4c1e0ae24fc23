// The shared library that hosts load exports the eight functions and nothing else.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "zelto_glimra.h"

namespace {

// Looks at the built shared object from outside, the way a host meets it. One test reads the
// file's bytes and collects the names in its ELF dynamic symbol table; the other loads the file
// with dlopen and calls through pointers from dlsym, from creation to destruction of a handle.
const std::string kLibraryPath = std::string(ZELTO_LIB_DIR) + "/libzelto_cpu_beauty_preview.so";

// Names of the symbols that the library defines in its dynamic symbol table.
std::set<std::string> definedDynamicSymbols(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), sizeof(Elf64_Ehdr)) << path;
    std::set<std::string> names;
    // ASSERT macros cannot be used in a function that returns a value, so the check above only
    // records the failure; this return keeps the header from being read out of too short a buffer.
    if (bytes.size() <= sizeof(Elf64_Ehdr)) {
        return names;
    }
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(bytes.data());
    EXPECT_EQ(header->e_ident[EI_CLASS], ELFCLASS64);
    const auto *sections = reinterpret_cast<const Elf64_Shdr *>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) {
            continue;
        }
        // For a symbol table section, sh_link is the index of the section with its strings, and
        // each st_name is an offset into that section.
        const Elf64_Shdr &strings = sections[sections[i].sh_link];
        const auto *symbols = reinterpret_cast<const Elf64_Sym *>(bytes.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s) {
            const Elf64_Sym &symbol = symbols[s];
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined entries are imports, and local ones cannot be bound from outside. Weak
            // definitions stay in: they are exported just as global ones are.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) {
                continue;
            }
            names.insert(bytes.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

TEST(Exports, OnlyTheEightFunctions)
{
    const std::set<std::string> expected = {
        "zeltoGlimraCreate",  "zeltoGlimraInit",   "zeltoGlimraSetParam", "zeltoGlimraGetParam",
        "zeltoGlimraProcess", "zeltoGlimraUninit", "zeltoGlimraDestroy",  "zeltoGlimraVersion",
    };
    // Set equality fails both ways, on a missing function and on an extra symbol.
    EXPECT_EQ(definedDynamicSymbols(kLibraryPath), expected);
}

TEST(Exports, LoadedLibraryRunsALifecycle)
{
    // RTLD_NOW resolves every import at load, so an unresolved one fails here and not at a later
    // call.
    void *library = dlopen(kLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto version = reinterpret_cast<VersionInfo (*)()>(dlsym(library, "zeltoGlimraVersion"));
    auto create = reinterpret_cast<BeautyHandle *(*)()>(dlsym(library, "zeltoGlimraCreate"));
    auto destroy = reinterpret_cast<int32_t (*)(BeautyHandle *)>(dlsym(library, "zeltoGlimraDestroy"));
    ASSERT_TRUE(version && create && destroy);
    EXPECT_STREQ(version().versionText, "Glimra: V1.0.1.43");
    BeautyHandle *handle = create();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(destroy(handle), 0);
    EXPECT_EQ(destroy(nullptr), 3);
    dlclose(library);
}

}  // namespace
