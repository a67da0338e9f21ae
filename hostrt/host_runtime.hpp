#pragma once
// The host runtime stand-in: loads the plug-in, hands it a core data block, reads its
// command table and calls commands by their type strings, as the language runtime does.
#include <ffi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::hostrt {

// One letter of a type string. The letter D stands for any 32-bit integer: the command's
// decorated symbol tells a signed one (Long) from an unsigned one (Dword).
enum class ValueType { Dword, Long, Float, String, Int64, Double, Array, ArrayOut };

struct Command {
    std::uint32_t id = 0;
    std::string name;          // without the '[' marker
    bool returnsValue = false;
    std::string types;         // as in the table
    std::vector<ValueType> parameters;
    ValueType result = ValueType::Dword;
    std::string symbol;        // decorated name, from '?'
    std::string functionName;  // between '?' and the first '@'
    void* function = nullptr;
    // libffi call description, prepared once.
    ffi_cif cif{};
    std::vector<ffi_type*> ffiArguments;
};

// An argument or result value. Strings are owned here; arrays are host array addresses.
// A 32-bit integer result fills both `dword` and `integer` with its bits; its type says which
// one the command means.
struct Value {
    ValueType type = ValueType::Dword;
    std::uint32_t dword = 0;
    std::int32_t integer = 0;
    float real = 0;
    std::int64_t int64 = 0;
    double real64 = 0;
    std::string text;
    std::uintptr_t array = 0;

    static Value ofDword(std::uint32_t v) { Value x; x.type = ValueType::Dword; x.dword = v; return x; }
    static Value ofLong(std::int32_t v) { Value x; x.type = ValueType::Long; x.integer = v; return x; }
    static Value ofFloat(float v) { Value x; x.type = ValueType::Float; x.real = v; return x; }
    static Value ofString(std::string v) { Value x; x.type = ValueType::String; x.text = std::move(v); return x; }
    static Value ofInt64(std::int64_t v) { Value x; x.type = ValueType::Int64; x.int64 = v; return x; }
    static Value ofDouble(double v) { Value x; x.type = ValueType::Double; x.real64 = v; return x; }
    static Value ofArray(std::uintptr_t a) { Value x; x.type = ValueType::Array; x.array = a; return x; }
};

// Counters of the string allocator the plug-in calls for string results.
struct StringAllocStats {
    std::uint64_t allocations = 0;
    std::uint64_t releases = 0;       // calls with size 0 and a block
    std::uint64_t nullReleases = 0;   // calls with size 0 and no block
    std::vector<std::uintptr_t> releasedBlocks;
};

class HostRuntime {
  public:
    // Loads the plug-in and hands it the core data block naming `programFolder`.
    // Throws std::runtime_error when the plug-in or an entry point is missing.
    HostRuntime(const std::string& pluginPath, const std::string& programFolder);
    ~HostRuntime();  // calls the plug-in's Destructor
    HostRuntime(const HostRuntime&) = delete;
    HostRuntime& operator=(const HostRuntime&) = delete;

    const std::vector<Command>& commands() const { return commands_; }
    // The overload of `name` (case-insensitive, without '[') taking `argumentCount` values.
    const Command* find(std::string_view name, std::size_t argumentCount) const;
    // Every overload of `name`.
    std::vector<const Command*> overloads(std::string_view name) const;

    // Calls a command. `previousString` is the call site's last string result (string
    // commands only); it is updated with the new block.
    Value call(const Command& command, const std::vector<Value>& arguments, std::uintptr_t* previousString = nullptr);
    // Calls with already converted raw argument slots (one 8-byte slot per parameter).
    // The fast path for interpreters that keep values in place.
    void callRaw(const Command& command, void** argumentPointers, void* result);

    // Host arrays in the plug-in's layout: table of element pointers, count 16 bytes before.
    std::uintptr_t createArray(std::uint32_t count);
    void freeArray(std::uintptr_t array);
    static std::uint32_t arrayCount(std::uintptr_t array);
    static std::uint32_t* arrayElement(std::uintptr_t array, std::uint32_t index);
    void emptyArray(std::uintptr_t array);
    std::uintptr_t arrayInsertAtBottom(std::uintptr_t array);
    // Arrays move when they grow; a key names one array across moves (0: not a host array).
    std::uint64_t arrayKey(std::uintptr_t array);
    // The array's current address, or 0 when it was freed.
    std::uintptr_t arrayByKey(std::uint64_t key) const;

    const StringAllocStats& stringAllocStats() const { return stringStats_; }
    bool quitCalled() const { return quitCalled_; }
    void* pluginSymbol(const char* name) const;
    void* coreData() { return coreData_; }

    // Gives a string result back to the host's allocator, as the host does with a call
    // site's last result when the site goes away (the program ends).
    static void releaseString(std::uintptr_t& block) { stringAlloc(&block, 0); }

    // Optional extensions of the plug-in for hosts.
    void setInteractiveDialogs(bool interactive);
    bool saveBackBuffer(const std::string& path);

  private:
    struct ArrayRecord;
    void loadCommandTable();
    static void stringAlloc(std::uintptr_t* string, std::uintptr_t size);
    static void* resolveHostFunction(const char* decoratedName);
    static std::uint32_t hostQuit();
    static void hostEmptyArray(std::uintptr_t array);
    static std::uintptr_t hostArrayInsertAtBottom(std::uintptr_t array);
    static std::uintptr_t hostArrayCount(std::uintptr_t array);
    ArrayRecord* findArray(std::uintptr_t array);

    void* library_ = nullptr;
    alignas(16) unsigned char coreData_[1024]{};
    std::vector<Command> commands_;
    StringAllocStats stringStats_;
    bool quitCalled_ = false;
    std::vector<std::unique_ptr<ArrayRecord>> arrays_;
    std::uint64_t nextArrayKey_ = 1;
};

// The MSVC type codes of a decorated function symbol ("?name@@YA" + result + parameters +
// "@Z", or "XZ" without parameters): the result's code first, then one per parameter with
// back-references (digits) resolved, e.g. {"H", "PEAD", "PEAD", "K"} for
// "?f@@YAHPEAD0K@Z". Empty when the symbol is not a function symbol this host reads.
std::vector<std::string> symbolTypeCodes(std::string_view symbol);

// Whether an MSVC type code is a signed integer type (char, short, int, long, __int64).
bool isSignedIntegerCode(std::string_view code);

// Where the plug-in is: TAVRO_PLUGIN when set, else the build's own path.
std::string defaultPluginPath();

}  // namespace tavro::hostrt
