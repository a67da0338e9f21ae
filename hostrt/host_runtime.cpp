/*
 * Loads a plug-in with dlopen, gives it a core data block holding host callbacks, reads its string
 * table of commands and calls them through libffi. The constructor fills the block, runs the
 * plug-in's entry points in a fixed order and builds commands_; call and callRaw then marshal
 * values into 8-byte slots. The plug-in calls back through static functions that reach the
 * instance only via the file-level activeRuntime pointer, so callbacks go to the most recently
 * constructed runtime. Host arrays are calloc'd blocks addressed by their table of element
 * pointers, with the count 16 bytes before; ArrayRecord tracks each one across moves.
 */
#include "host_runtime.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tavro::hostrt {
namespace {

// Set by the constructor and cleared by the same instance's destructor. The static callbacks have
// no other way to find the runtime, and each checks it for null.
HostRuntime* activeRuntime = nullptr;

// Byte offsets into coreData_ for the constructor's writes; the allocator pointer goes at offset
// 0. The folder may take at most 604 - 313 - 1 = 290 bytes, so with the block zero-initialized a
// zero byte always ends it before the instance value.
constexpr std::size_t folderOffset = 313;
constexpr std::size_t instanceOffset = 604;
constexpr std::size_t resolverOffset = 8;
constexpr std::uintptr_t hostInstanceValue = 0x00400000;  // what the host reports as its instance

// The cast to unsigned char keeps toupper defined for bytes above 127; find and overloads compare
// both sides through this.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Strings and both array kinds travel as pointers; void is reached only for a value outside the
// enum.
ffi_type* ffiTypeOf(ValueType t) {
    switch (t) {
        case ValueType::Dword: return &ffi_type_uint32;
        case ValueType::Long: return &ffi_type_sint32;
        case ValueType::Float: return &ffi_type_float;
        case ValueType::String: return &ffi_type_pointer;
        case ValueType::Int64: return &ffi_type_sint64;
        case ValueType::Double: return &ffi_type_double;
        case ValueType::Array:
        case ValueType::ArrayOut: return &ffi_type_pointer;
    }
    return &ffi_type_void;
}

// Parses a type string; false when it has a letter this host does not know.
bool parseTypes(const std::string& types, bool returnsValue, Command& c) {
    std::size_t pos = 0;
    // Reads one letter and advances pos. H followed by '*' is consumed as a single ArrayOut code,
    // so "H*D" gives ArrayOut, then Dword.
    auto letter = [&](ValueType& out) -> bool {
        char ch = types[pos++];
        switch (ch) {
            case 'D': out = ValueType::Dword; return true;
            case 'L': out = ValueType::Long; return true;
            case 'F': out = ValueType::Float; return true;
            case 'S': out = ValueType::String; return true;
            case 'R': out = ValueType::Int64; return true;
            case 'O': out = ValueType::Double; return true;
            case 'H':
                if (pos < types.size() && types[pos] == '*') {
                    ++pos;
                    out = ValueType::ArrayOut;
                } else {
                    out = ValueType::Array;
                }
                return true;
            default: return false;
        }
    };
    // A lone "0" is accepted only for commands without a result. With a result the first letter is
    // the result and the rest are parameters: "DLF" gives result Dword and parameters Long, Float;
    // without one, an empty string means no parameters.
    if (types == "0") return !returnsValue;
    if (returnsValue) {
        if (types.empty() || !letter(c.result)) return false;
    }
    while (pos < types.size()) {
        ValueType t;
        if (!letter(t)) return false;
        c.parameters.push_back(t);
    }
    return true;
}

// One type code at text[pos]; advances pos. Multi-letter codes of parameters are kept in
// `seen` for the back-references that follow. Empty when the code is not one read here.
std::string readTypeCode(std::string_view text, std::size_t& pos, std::vector<std::string>* seen) {
    if (pos >= text.size()) return {};
    const std::size_t start = pos;
    const char c = text[pos++];
    // A digit is a back-reference into seen; with no seen list (result or pointee) or an index
    // past its end it yields empty, which every caller treats as failure.
    if (c >= '0' && c <= '9') {
        const auto index = static_cast<std::size_t>(c - '0');
        return seen && index < seen->size() ? (*seen)[index] : std::string();
    }
    // '_' takes exactly one more character into the code, as in _J.
    if (c == '_') {
        if (pos >= text.size()) return {};
        ++pos;
    } else if (c == 'P' || c == 'Q') {
        // Pointer: an optional __ptr64 marker, the pointee's qualifiers, then its type.
        if (pos < text.size() && text[pos] == 'E') ++pos;
        // After P or Q and an optional E, one qualifier character is skipped and the pointee is
        // read recursively without seen, so PEAD spans four characters.
        if (pos >= text.size()) return {};
        ++pos;
        if (readTypeCode(text, pos, nullptr).empty()) return {};
    } else if (c == 'V' || c == 'U' || c == 'W') {
        // V, U and W codes run up to and including the next "@@".
        const std::size_t end = text.find("@@", pos);
        if (end == std::string_view::npos) return {};
        pos = end + 2;
    }
    std::string code(text.substr(start, pos - start));
    // Only codes longer than one letter are remembered, and at most ten, matching single-digit
    // back-references. In "?f@@YAHPEAD0K@Z" PEAD becomes index 0, so the 0 after it resolves to
    // PEAD.
    if (seen && code.size() > 1 && seen->size() < 10) seen->push_back(code);
    return code;
}

// Parameters declared D in the type string whose C++ type is signed are passed as such,
// and results of such commands are read as signed: a move to the left is -3, not 4294967293.
void applySymbolSignedness(Command& c) {
    const std::vector<std::string> codes = symbolTypeCodes(c.symbol);
    if (codes.empty()) return;
    // codes[0] is the result: a D result whose C++ type is signed, such as H, becomes Long so call
    // sign-extends it.
    if (c.returnsValue && c.result == ValueType::Dword && isSignedIntegerCode(codes[0])) c.result = ValueType::Long;
    // String results take the previous string first, which the type string does not show.
    const std::size_t first = 1 + (c.returnsValue && c.result == ValueType::String ? 1 : 0);
    // When the counts disagree, every parameter keeps its type-string type rather than being
    // matched against the wrong code.
    if (codes.size() != first + c.parameters.size()) return;
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
        if (c.parameters[i] == ValueType::Dword && isSignedIntegerCode(codes[first + i])) c.parameters[i] = ValueType::Long;
    }
}

}  // namespace

std::vector<std::string> symbolTypeCodes(std::string_view symbol) {
    const std::size_t at = symbol.find("@@YA");
    // Only symbols starting with '?' and containing "@@YA" are read; pos then sits on the result
    // code.
    if (symbol.empty() || symbol[0] != '?' || at == std::string_view::npos) return {};
    std::size_t pos = at + 4;
    std::vector<std::string> codes;
    std::string result = readTypeCode(symbol, pos, nullptr);
    if (result.empty()) return {};
    codes.push_back(std::move(result));
    // "XZ" right after the result means no parameters, giving a one-element list.
    if (symbol.substr(pos) == "XZ") return codes;
    std::vector<std::string> seen;
    // Parameters run until an '@'. Any unreadable code empties the whole answer, and the text left
    // must be exactly "@Z".
    while (pos < symbol.size() && symbol[pos] != '@') {
        std::string code = readTypeCode(symbol, pos, &seen);
        if (code.empty()) return {};
        codes.push_back(std::move(code));
    }
    if (symbol.substr(pos) != "@Z") return {};
    return codes;
}

bool isSignedIntegerCode(std::string_view code) {
    return code == "C" || code == "F" || code == "H" || code == "J" || code == "_J";
}

// block is what the plug-in sees: its first 4 bytes hold the count, and table() points 16 bytes
// in. cells owns the separately allocated elements whose addresses fill the table; key survives
// when block is replaced.
struct HostRuntime::ArrayRecord {
    unsigned char* block = nullptr;  // 16-byte header, then the table of element pointers
    std::uint32_t capacity = 0;
    std::uint64_t key = 0;
    std::vector<std::uint32_t*> cells;
    std::uintptr_t table() const { return reinterpret_cast<std::uintptr_t>(block + 16); }
};

std::string defaultPluginPath() {
    // An empty TAVRO_PLUGIN counts as unset and falls through to the built-in path.
    if (const char* p = std::getenv("TAVRO_PLUGIN"); p && *p) return p;
#ifdef TAVRO_DEFAULT_PLUGIN_PATH
    return TAVRO_DEFAULT_PLUGIN_PATH;
#else
    return "libTavro.so";
#endif
}

HostRuntime::HostRuntime(const std::string& pluginPath, const std::string& programFolder) {
    // Set before any plug-in code runs, so callbacks made during the calls below find this
    // instance.
    activeRuntime = this;
    void (*alloc)(std::uintptr_t*, std::uintptr_t) = &HostRuntime::stringAlloc;
    void* (*resolver)(const char*) = &HostRuntime::resolveHostFunction;
    // Function pointers are copied bytewise: the allocator at offset 0 and the resolver at
    // resolverOffset.
    std::memcpy(coreData_, &alloc, sizeof alloc);
    std::memcpy(coreData_ + resolverOffset, &resolver, sizeof resolver);
    std::size_t folderLength = std::min<std::size_t>(programFolder.size(), instanceOffset - folderOffset - 1);
    std::memcpy(coreData_ + folderOffset, programFolder.data(), folderLength);
    std::memcpy(coreData_ + instanceOffset, &hostInstanceValue, sizeof hostInstanceValue);

    // RTLD_NOW binds all of the plug-in's symbols at load, so a missing dependency fails here with
    // dlerror's text.
    library_ = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    auto receive = reinterpret_cast<void (*)(void*)>(pluginSymbol("ReceiveCoreDataPtr"));
    auto constructor = reinterpret_cast<void (*)()>(pluginSymbol("Constructor"));
    // All five entry points are checked before any is called, so a plug-in lacking one is rejected
    // before it has run.
    if (!receive || !constructor || !pluginSymbol("Destructor") || !pluginSymbol("TavroLoadString") ||
        !pluginSymbol("TavroResolveSymbol")) {
        throw std::runtime_error("the plug-in lacks an entry point");
    }
    // The block must arrive before Constructor, and the table is read only after both.
    receive(coreData_);
    constructor();
    loadCommandTable();
}

// Arrays still registered are released after Destructor has run; activeRuntime is cleared only
// when it is this instance, so a newer runtime stays attached.
HostRuntime::~HostRuntime() {
    if (auto destructor = reinterpret_cast<void (*)()>(pluginSymbol("Destructor"))) destructor();
    for (auto& a : arrays_) {
        for (auto* cell : a->cells) delete cell;
        std::free(a->block);
    }
    // The plug-in stays loaded: its static objects and the display connection end with the process.
    if (activeRuntime == this) activeRuntime = nullptr;
}

void* HostRuntime::pluginSymbol(const char* name) const { return library_ ? dlsym(library_, name) : nullptr; }

void HostRuntime::loadCommandTable() {
    auto loadString = reinterpret_cast<const char* (*)(std::uint32_t)>(pluginSymbol("TavroLoadString"));
    auto resolve = reinterpret_cast<void* (*)(const char*)>(pluginSymbol("TavroResolveSymbol"));
    // Every id from 0 to 0x7FFF is asked and null ids are skipped. An entry must be name, '%',
    // type string, '%', then a symbol starting with '?', or loading throws.
    for (std::uint32_t id = 0; id <= 0x7FFF; ++id) {
        const char* text = loadString(id);
        if (!text) continue;
        std::string entry(text);
        std::size_t first = entry.find('%');
        std::size_t second = first == std::string::npos ? first : entry.find('%', first + 1);
        if (second == std::string::npos || second + 1 >= entry.size() || entry[second + 1] != '?') {
            throw std::runtime_error("malformed command table entry " + std::to_string(id) + ": " + entry);
        }
        Command c;
        c.id = id;
        c.name = entry.substr(0, first);
        // A trailing '[' marks a value-returning command: "NAME[%DL%?sym" gives name NAME, types
        // "DL", symbol "?sym" and functionName "sym".
        if (!c.name.empty() && c.name.back() == '[') {
            c.returnsValue = true;
            c.name.pop_back();
        }
        c.types = entry.substr(first + 1, second - first - 1);
        c.symbol = entry.substr(second + 1);
        std::size_t at = c.symbol.find('@');
        c.functionName = c.symbol.substr(1, at == std::string::npos ? std::string::npos : at - 1);
        if (!parseTypes(c.types, c.returnsValue, c)) {
            throw std::runtime_error("unknown type letters in command table entry: " + entry);
        }
        applySymbolSignedness(c);
        c.function = resolve(c.symbol.c_str());
        if (!c.function) throw std::runtime_error("unresolved command symbol " + c.symbol);
        commands_.push_back(std::move(c));
    }
    // Prepare the libffi call descriptions now that the vector no longer moves.
    for (Command& c : commands_) {
        // A string result adds a leading pointer argument for the previous block, matching what
        // call pushes first.
        if (c.returnsValue && c.result == ValueType::String) c.ffiArguments.push_back(&ffi_type_pointer);
        for (ValueType t : c.parameters) c.ffiArguments.push_back(ffiTypeOf(t));
        // Float results are declared as unsigned 32-bit values holding the bits.
        ffi_type* result = !c.returnsValue ? &ffi_type_void
                           : c.result == ValueType::Float ? &ffi_type_uint32
                                                          : ffiTypeOf(c.result);
        // ffi_prep_cif keeps a pointer to ffiArguments' storage, so that vector must not change
        // after this.
        if (ffi_prep_cif(&c.cif, FFI_DEFAULT_ABI, static_cast<unsigned>(c.ffiArguments.size()), result,
                         c.ffiArguments.data()) != FFI_OK) {
            throw std::runtime_error("libffi cannot describe " + c.symbol);
        }
    }
}

// The search is linear and case-insensitive. commands_ is in id order, so among duplicates with
// the same count the lowest id wins.
const Command* HostRuntime::find(std::string_view name, std::size_t argumentCount) const {
    std::string wanted = upper(name);
    for (const Command& c : commands_) {
        if (c.parameters.size() == argumentCount && upper(c.name) == wanted) return &c;
    }
    return nullptr;
}

std::vector<const Command*> HostRuntime::overloads(std::string_view name) const {
    std::string wanted = upper(name);
    std::vector<const Command*> out;
    for (const Command& c : commands_) {
        if (upper(c.name) == wanted) out.push_back(&c);
    }
    return out;
}

void HostRuntime::callRaw(const Command& command, void** argumentPointers, void* result) {
    ffi_call(const_cast<ffi_cif*>(&command.cif), reinterpret_cast<void (*)()>(command.function), result,
             argumentPointers);
}

Value HostRuntime::call(const Command& command, const std::vector<Value>& arguments, std::uintptr_t* previousString) {
    if (arguments.size() != command.parameters.size()) {
        throw std::invalid_argument(command.name + " takes " + std::to_string(command.parameters.size()) +
                                    " values, not " + std::to_string(arguments.size()));
    }
    const bool stringResult = command.returnsValue && command.result == ValueType::String;
    // Each argument gets its own zeroed 8-byte slot; libffi receives pointers to the slots, so
    // slots and texts must live until callRaw returns.
    std::vector<std::uint64_t> slots(arguments.size() + 1, 0);
    std::vector<const char*> texts(arguments.size() + 1, nullptr);
    std::vector<void*> pointers;
    // For string results the plug-in first receives the call site's last block, or 0 when there is
    // none.
    std::uintptr_t previous = previousString ? *previousString : 0;
    if (stringResult) pointers.push_back(&previous);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Value& v = arguments[i];
        void* slot = &slots[i];
        switch (command.parameters[i]) {
            case ValueType::Dword:
            case ValueType::Long: {
                // The same 32 bits whichever way the caller made the value.
                const std::uint32_t bits = v.type == ValueType::Long ? static_cast<std::uint32_t>(v.integer) : v.dword;
                std::memcpy(slot, &bits, 4);
                break;
            }
            case ValueType::Float: std::memcpy(slot, &v.real, 4); break;
            case ValueType::Int64: std::memcpy(slot, &v.int64, 8); break;
            case ValueType::Double: std::memcpy(slot, &v.real64, 8); break;
            case ValueType::String:
                texts[i] = v.text.c_str();
                // libffi wants the address of a pointer value, so the slot becomes texts[i], which
                // holds the string's character pointer.
                slot = &texts[i];
                break;
            case ValueType::Array:
            case ValueType::ArrayOut: std::memcpy(slot, &v.array, sizeof v.array); break;
        }
        pointers.push_back(slot);
    }
    // libffi widens integer results narrower than a register to ffi_arg, which is why the cases
    // below read ffi_arg or ffi_sarg rather than 4 bytes.
    alignas(16) unsigned char raw[16] = {};
    callRaw(command, pointers.data(), raw);

    Value out;
    if (!command.returnsValue) return out;
    out.type = command.result;
    switch (command.result) {
        case ValueType::Dword: {
            ffi_arg r;
            std::memcpy(&r, raw, sizeof r);
            // Both fields get the same 32 bits, so a result of 4294967293 also reads as -3 in
            // integer.
            out.dword = static_cast<std::uint32_t>(r);
            out.integer = static_cast<std::int32_t>(out.dword);
            break;
        }
        case ValueType::Long: {
            ffi_sarg r;
            std::memcpy(&r, raw, sizeof r);
            out.integer = static_cast<std::int32_t>(r);
            out.dword = static_cast<std::uint32_t>(out.integer);
            break;
        }
        case ValueType::Float: {
            // Float results come back as their bit pattern in an unsigned 32-bit value.
            ffi_arg r;
            std::memcpy(&r, raw, sizeof r);
            std::uint32_t bits = static_cast<std::uint32_t>(r);
            std::memcpy(&out.real, &bits, 4);
            out.type = ValueType::Float;
            break;
        }
        case ValueType::Int64: std::memcpy(&out.int64, raw, 8); break;
        case ValueType::Double: std::memcpy(&out.real64, raw, 8); break;
        case ValueType::String: {
            std::uintptr_t block;
            std::memcpy(&block, raw, sizeof block);
            // text copies the characters, so the Value never points into the block.
            out.text = block ? reinterpret_cast<const char*>(block) : "";
            // With previousString the caller's slot takes the new block for the next call;
            // otherwise the block is freed at once, and the release is counted.
            if (previousString) {
                *previousString = block;
            } else if (block) {
                // Nobody keeps this call site's block: give it back now.
                stringAlloc(&block, 0);
            }
            break;
        }
        case ValueType::Array:
        case ValueType::ArrayOut: {
            std::memcpy(&out.array, raw, sizeof out.array);
            break;
        }
    }
    return out;
}

// ---- host functions the plug-in reaches through the core data block ----

void HostRuntime::stringAlloc(std::uintptr_t* string, std::uintptr_t size) {
    HostRuntime* rt = activeRuntime;
    if (!string) return;
    // Size 0 releases: a non-null block is freed and the caller's word zeroed, while a null one is
    // only counted. releasedBlocks is cleared whenever it passes 1024 entries.
    if (size == 0) {
        if (*string) {
            if (rt) {
                ++rt->stringStats_.releases;
                rt->stringStats_.releasedBlocks.push_back(*string);
                if (rt->stringStats_.releasedBlocks.size() > 1024) rt->stringStats_.releasedBlocks.clear();
            }
            std::free(reinterpret_cast<void*>(*string));
            *string = 0;
        } else if (rt) {
            ++rt->stringStats_.nullReleases;
        }
        return;
    }
    // Any other size stores a new malloc'd block of size bytes through string, replacing its old
    // value.
    if (rt) ++rt->stringStats_.allocations;
    *string = reinterpret_cast<std::uintptr_t>(std::malloc(size));
}

void* HostRuntime::resolveHostFunction(const char* name) {
    // Only these four exact decorated names resolve; any other name, or null, gives nullptr.
    std::string_view n(name ? name : "");
    if (n == "?Quit@@YAKXZ") return reinterpret_cast<void*>(&HostRuntime::hostQuit);
    if (n == "?EmptyArray@@YAXK@Z") return reinterpret_cast<void*>(&HostRuntime::hostEmptyArray);
    if (n == "?ArrayInsertAtBottom@@YAKK@Z") return reinterpret_cast<void*>(&HostRuntime::hostArrayInsertAtBottom);
    if (n == "?ArrayCount@@YAKK@Z") return reinterpret_cast<void*>(&HostRuntime::hostArrayCount);
    return nullptr;
}

std::uint32_t HostRuntime::hostQuit() {
    // The process ends right after this without running exit handlers: keep the output.
    std::fflush(stdout);
    std::fprintf(stderr, "tavro: the plug-in asked the runtime to quit\n");
    // Only records the request, readable through quitCalled(), and returns 0.
    if (activeRuntime) activeRuntime->quitCalled_ = true;
    return 0;
}

void HostRuntime::hostEmptyArray(std::uintptr_t array) {
    if (activeRuntime) activeRuntime->emptyArray(array);
}

std::uintptr_t HostRuntime::hostArrayInsertAtBottom(std::uintptr_t array) {
    return activeRuntime ? activeRuntime->arrayInsertAtBottom(array) : array;
}

std::uintptr_t HostRuntime::hostArrayCount(std::uintptr_t array) {
    // The upper bound: count - 1 (all bits set for an empty array).
    return static_cast<std::uint32_t>(arrayCount(array) - 1);
}

// ---- host arrays ----

HostRuntime::ArrayRecord* HostRuntime::findArray(std::uintptr_t array) {
    // Matches on the current table address, so an address from before a move finds nothing.
    for (auto& a : arrays_) {
        if (a->table() == array) return a.get();
    }
    return nullptr;
}

std::uintptr_t HostRuntime::createArray(std::uint32_t count) {
    auto record = std::make_unique<ArrayRecord>();
    // Capacity is at least 4; with count 2 the block holds 16 + 4 pointers. Each of the count
    // elements is a new zeroed 32-bit cell whose address goes into the table.
    record->capacity = std::max<std::uint32_t>(count, 4);
    record->block = static_cast<unsigned char*>(std::calloc(1, 16 + record->capacity * sizeof(std::uintptr_t)));
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* cell = new std::uint32_t(0);
        record->cells.push_back(cell);
        std::memcpy(record->block + 16 + i * sizeof(std::uintptr_t), &cell, sizeof cell);
    }
    std::memcpy(record->block, &count, sizeof count);
    // Keys start at 1 and only grow, so 0 never names an array.
    record->key = nextArrayKey_++;
    std::uintptr_t table = record->table();
    arrays_.push_back(std::move(record));
    return table;
}

// Unknown addresses are ignored.
void HostRuntime::freeArray(std::uintptr_t array) {
    for (auto it = arrays_.begin(); it != arrays_.end(); ++it) {
        if ((*it)->table() == array) {
            for (auto* cell : (*it)->cells) delete cell;
            std::free((*it)->block);
            arrays_.erase(it);
            return;
        }
    }
}

std::uint32_t HostRuntime::arrayCount(std::uintptr_t array) {
    std::uint32_t count;
    // Static: it reads the count from 16 bytes before the table without looking the address up.
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(array) - 16, sizeof count);
    return count;
}

// The caller must keep index below arrayCount.
std::uint32_t* HostRuntime::arrayElement(std::uintptr_t array, std::uint32_t index) {
    std::uint32_t* cell;
    std::memcpy(&cell, reinterpret_cast<const unsigned char*>(array) + index * sizeof(std::uintptr_t), sizeof cell);
    return cell;
}

std::uint64_t HostRuntime::arrayKey(std::uintptr_t array) {
    ArrayRecord* a = findArray(array);
    return a ? a->key : 0;
}

std::uintptr_t HostRuntime::arrayByKey(std::uint64_t key) const {
    for (const auto& a : arrays_) {
        if (a->key == key) return a->table();
    }
    return 0;
}

// Deletes every cell and sets the count to 0 but keeps the block and its capacity, so the address
// stays valid.
void HostRuntime::emptyArray(std::uintptr_t array) {
    ArrayRecord* a = findArray(array);
    if (!a) return;
    for (auto* cell : a->cells) delete cell;
    a->cells.clear();
    std::uint32_t zero = 0;
    std::memcpy(a->block, &zero, sizeof zero);
}

std::uintptr_t HostRuntime::arrayInsertAtBottom(std::uintptr_t array) {
    ArrayRecord* a = findArray(array);
    // An unknown address comes back unchanged.
    if (!a) return array;
    std::uint32_t count = static_cast<std::uint32_t>(a->cells.size());
    // When full the capacity doubles, 4 to 8. The header and existing pointers are copied before
    // the old block is freed, so the old address becomes invalid.
    if (count == a->capacity) {
        // Grows into a new block, as the host does: callers continue with the new address.
        std::uint32_t capacity = a->capacity * 2;
        auto* block = static_cast<unsigned char*>(std::calloc(1, 16 + capacity * sizeof(std::uintptr_t)));
        std::memcpy(block, a->block, 16 + count * sizeof(std::uintptr_t));
        std::free(a->block);
        a->block = block;
        a->capacity = capacity;
    }
    auto* cell = new std::uint32_t(0);
    a->cells.push_back(cell);
    // The new cell takes index count before the header count grows: at count 4 it lands in slot 4.
    std::memcpy(a->block + 16 + count * sizeof(std::uintptr_t), &cell, sizeof cell);
    ++count;
    std::memcpy(a->block, &count, sizeof count);
    return a->table();
}

void HostRuntime::setInteractiveDialogs(bool interactive) {
    // Silently does nothing when the plug-in lacks this extension.
    if (auto f = reinterpret_cast<void (*)(int)>(pluginSymbol("TavroSetInteractiveDialogs"))) f(interactive ? 1 : 0);
}

bool HostRuntime::saveBackBuffer(const std::string& path) {
    auto f = reinterpret_cast<int (*)(const char*)>(pluginSymbol("TavroSaveBackBuffer"));
    // True only when the plug-in exports the function and it returns exactly 1.
    return f && f(path.c_str()) == 1;
}

}  // namespace tavro::hostrt
