/*
 * Turns the calling thread's stack into text for a crash report. makeCrashBacktrace captures up to
 * 128 return addresses with backtrace. For each one, nameAddress first asks dladdr for an exported
 * symbol. When there is none, it falls back to findInSymbolTable, which maps the module file
 * read-only through MappedFile and scans its .symtab sections for the function that covers the
 * address. Each named frame is printed with its demangled symbol and the byte offset of the
 * address from that function's start; frames neither lookup can name are left out but keep their
 * index.
 */
#include "engine/CrashBacktrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// backtrace stores no more than this many addresses, so deeper stacks lose their outermost frames;
// the buffer lives on the stack.
constexpr int maxFrames = 128;

// Holds a raw, still mangled name and the function's start. Inside findInSymbolTable the start is
// relative to the module; nameAddress makes it absolute before the offset is printed.
struct NamedAddress
{
    std::string symbol;
    uintptr_t start = 0;
};

// A read-only view of a module file on disk, unmapped when it goes.
class MappedFile
{
public:
    // If open, fstat or mmap fails, or the file is empty, data stays null and every later at()
    // returns null. The descriptor is closed right away because the mapping stays valid without
    // it.
    explicit MappedFile (const char* path)
    {
        const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return;

        struct stat info {};

        if (::fstat (fd, &info) == 0 && info.st_size > 0)
        {
            void* mapped = ::mmap (nullptr, (size_t) info.st_size, PROT_READ, MAP_PRIVATE, fd, 0);

            if (mapped != MAP_FAILED)
            {
                data = static_cast<const unsigned char*> (mapped);
                size = (size_t) info.st_size;
            }
        }

        ::close (fd);
    }

    ~MappedFile()
    {
        if (data != nullptr)
            ::munmap (const_cast<unsigned char*> (data), size);
    }

    // Compares count against (size - offset) / sizeof(T) rather than computing offset + count *
    // sizeof(T), which could overflow. For example, with size 100, offset 96 and an 8-byte T, (100
    // - 96) / 8 = 0, so even a count of 1 is refused.
    template <typename T>
    const T* at (size_t offset, size_t count = 1) const
    {
        if (data == nullptr || offset > size || count > (size - offset) / sizeof (T))
            return nullptr;

        return reinterpret_cast<const T*> (data + offset);
    }

    size_t getSize() const { return size; }

private:
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// The function symbol of the module's .symtab that contains `address` (relative to the module).
bool findInSymbolTable (const char* path, uintptr_t address, NamedAddress& result)
{
    const MappedFile file (path);
    const auto* header = file.at<ElfW (Ehdr)> (0);

    // Files are rejected unless they are ELF, match this process's 32- or 64-bit class, and use
    // the section header size this code reads; otherwise the section array would be misread.
    if (header == nullptr || std::memcmp (header->e_ident, ELFMAG, SELFMAG) != 0
        || header->e_ident[EI_CLASS] != (sizeof (void*) == 8 ? ELFCLASS64 : ELFCLASS32) || header->e_shentsize != sizeof (ElfW (Shdr)))
        return false;

    const auto* sections = file.at<ElfW (Shdr)> (header->e_shoff, header->e_shnum);

    if (sections == nullptr)
        return false;

    bool found = false;

    for (int i = 0; i < header->e_shnum; ++i)
    {
        const auto& table = sections[i];

        // Only full symbol tables are read. sh_link names the section holding their strings and
        // must be a valid section index.
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum)
            continue;

        const auto& strings = sections[table.sh_link];
        const size_t count = table.sh_size / sizeof (ElfW (Sym));
        const auto* symbols = file.at<ElfW (Sym)> (table.sh_offset, count);
        const auto* names = file.at<char> (strings.sh_offset, strings.sh_size);

        if (symbols == nullptr || names == nullptr)
            continue;

        for (size_t s = 0; s < count; ++s)
        {
            const auto& symbol = symbols[s];

            // The low four bits of st_info hold the symbol type. A size of zero counts as 1, so
            // the function still covers its own start: a symbol at 0x400 with size 0 matches only
            // 0x400, while one with size 0x20 matches 0x400 through 0x41f.
            if ((symbol.st_info & 0xf) != STT_FUNC || symbol.st_value == 0
                || symbol.st_name >= strings.sh_size || address < symbol.st_value
                || address >= symbol.st_value + juce::jmax ((ElfW (Xword)) 1, symbol.st_size))
                continue;

            const char* name = names + symbol.st_name;

            // A name with no terminator before the end of the string table is skipped, so the read
            // never runs past the table.
            if (::strnlen (name, strings.sh_size - symbol.st_name) == strings.sh_size - symbol.st_name)
                continue;

            // The loop does not break, so a later match overwrites an earlier one and the last
            // matching symbol across all tables wins.
            result.symbol = name;
            result.start = symbol.st_value;
            found = true;
        }
    }

    return found;
}

// The raw name is kept when __cxa_demangle reports failure, as it does for unmangled C names. The
// buffer it allocates is released through std::free by the unique_ptr.
juce::String demangle (const std::string& symbol)
{
    int status = -1;
    std::unique_ptr<char, decltype (&std::free)> demangled (abi::__cxa_demangle (symbol.c_str(), nullptr, nullptr, &status),
                                                             &std::free);
    return juce::String::fromUTF8 (status == 0 && demangled != nullptr ? demangled.get() : symbol.c_str());
}

// Names the function at `address`, first among the exported symbols, then in the ELF symbol table.
bool nameAddress (uintptr_t address, Dl_info& info, NamedAddress& named)
{
    if (::dladdr (reinterpret_cast<void*> (address), &info) == 0)
        return false;

    // dli_sname is set only for symbols in the dynamic table, and its address is already absolute.
    if (info.dli_sname != nullptr && info.dli_saddr != nullptr)
    {
        named.symbol = info.dli_sname;
        named.start = reinterpret_cast<uintptr_t> (info.dli_saddr);
        return true;
    }

    if (info.dli_fname == nullptr || info.dli_fbase == nullptr)
        return false;

    // Shared objects and position-independent programs list addresses relative to their base.
    const auto* header = static_cast<const ElfW (Ehdr)*> (info.dli_fbase);
    // For example, with an ET_DYN module at base 0x7f0000000000, the address 0x7f0000001234 is
    // looked up as 0x1234, and the start found is shifted back by the same bias.
    const uintptr_t bias = header->e_type == ET_DYN ? reinterpret_cast<uintptr_t> (info.dli_fbase) : 0;

    if (! findInSymbolTable (info.dli_fname, address - bias, named))
        return false;

    named.start += bias;
    return true;
}
} // namespace

juce::String makeCrashBacktrace()
{
    void* frames[maxFrames];
    const int count = ::backtrace (frames, maxFrames);
    juce::String text;

    for (int i = 0; i < count; ++i)
    {
        const auto address = reinterpret_cast<uintptr_t> (frames[i]);
        Dl_info info {};
        NamedAddress named;

        // Return addresses may lie just past a function whose last instruction was the call, so
        // the call itself is looked up first; the frame interrupted by the signal holds the
        // faulting instruction, which the address itself names.
        if (! ((i > 0 && nameAddress (address - 1, info, named)) || nameAddress (address, info, named)))
            continue;

        // Only the file-name part of the module path is printed, and nothing when dladdr gave no
        // path.
        const auto module = info.dli_fname != nullptr && *info.dli_fname != 0
                                ? juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (info.dli_fname)).getFileName()
                                : juce::String();

        text << i << ": ";

        if (module.isNotEmpty())
            text << module << ": ";

        // The offset is taken from the captured address, not from the address - 1 used for lookup.
        // For example, a function starting at 0x1000 with a frame at 0x1234 prints + 0x234.
        text << demangle (named.symbol) << " + 0x" << juce::String::toHexString ((juce::int64) (address - named.start))
             << "\n";
    }

    return text;
}
