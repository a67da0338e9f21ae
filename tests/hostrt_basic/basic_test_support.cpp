/*
 * Helpers that let interpreter tests run BASIC programs in this process or through the `tavro`
 * executable. In-process runs share one plug-in runtime whose command list is extended with test
 * commands; these are plain C++ functions, each called through a libffi call interface built by
 * `prepare`. Those commands reach the host's string allocator and named host functions through
 * function pointers stored in the runtime's core data. Child runs write their program and output
 * files into one temporary folder made per test process. A separate helper measures how much stack
 * a piece of work uses by running it on a pattern-filled thread stack.
 */
#include "basic_test_support.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "basic/diagnostics.hpp"

namespace tavro::hostrt::basic::testing {
namespace {

using StringAlloc = void (*)(std::uintptr_t*, std::uintptr_t);
using Resolver = void* (*)(const char*);

StringAlloc stringAlloc() {
    StringAlloc f;
    // The first pointer-sized slot of the core data block holds the string allocator; memcpy reads
    // it without aliasing a data pointer as a function pointer.
    std::memcpy(&f, sharedRuntime().coreData(), sizeof f);
    return f;
}

void* hostFunction(const char* name) {
    Resolver r;
    // The resolver sits in the slot right after the allocator, 8 bytes in, and is looked up again
    // on every call.
    std::memcpy(&r, static_cast<unsigned char*>(sharedRuntime().coreData()) + 8, sizeof r);
    return r(name);
}

// Counts TEST TEXT results handed out minus those passed back to it as `previous`; tests read it
// through liveTestStrings.
long liveStrings = 0;

// ---- test commands, written as a plug-in writes its commands ----

std::uintptr_t testText(std::uintptr_t previous, std::uint32_t n) {
    // A nonzero `previous` is a string this command returned earlier, so it leaves the live count
    // before being handed back to the allocator.
    if (previous) --liveStrings;
    // Size 0 is passed for the earlier result before a new block is taken; with `previous` 0 the
    // call still happens.
    stringAlloc()(&previous, 0);
    const std::string text = "item " + std::to_string(n);
    std::uintptr_t block = 0;
    // The size includes the terminator: n = 3 gives "item 3", 6 characters, so 7 bytes are
    // requested and copied.
    stringAlloc()(&block, text.size() + 1);
    std::memcpy(reinterpret_cast<char*>(block), text.c_str(), text.size() + 1);
    ++liveStrings;
    return block;
}

std::uintptr_t testJoin(std::uintptr_t previous, const char* a, const char* b) {
    // Unlike TEST TEXT, this leaves liveStrings alone, so only TEST TEXT results are counted.
    stringAlloc()(&previous, 0);
    // Arguments "a" and "b" give "a|b", copied with its terminator into a freshly allocated block.
    const std::string text = std::string(a) + "|" + b;
    std::uintptr_t block = 0;
    stringAlloc()(&block, text.size() + 1);
    std::memcpy(reinterpret_cast<char*>(block), text.c_str(), text.size() + 1);
    return block;
}

// Empties the array and refills it with `count` values 100, 101, ... through the host's
// functions, continuing with the address each insertion returns.
std::uint32_t testFill(std::uintptr_t array, std::uint32_t count) {
    // Both host functions are looked up by these exact names on each call.
    auto empty = reinterpret_cast<void (*)(std::uintptr_t)>(hostFunction("?EmptyArray@@YAXK@Z"));
    auto insert = reinterpret_cast<std::uintptr_t (*)(std::uintptr_t)>(hostFunction("?ArrayInsertAtBottom@@YAKK@Z"));
    empty(array);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Inserting may move the array, so the address it returns replaces `array` before element
        // i is written.
        array = insert(array);
        *HostRuntime::arrayElement(array, i) = 100 + i;
    }
    // With count 3 the array holds 100, 101, 102 and 3 is returned.
    return count;
}

std::uint32_t testSum(std::uintptr_t array) {
    std::uint32_t sum = 0;
    // The count is read again on every pass; after TEST FILL with 3 elements this gives 100 + 101
    // + 102 = 303, wrapping modulo 2^32 on overflow.
    for (std::uint32_t i = 0; i < HostRuntime::arrayCount(array); ++i) sum += *HostRuntime::arrayElement(array, i);
    return sum;
}

// Returns the float's bit pattern as an integer, matching the uint32 result type that prepare
// declares for Float results; 3.0 gives the bits of 1.5.
std::uint32_t testHalf(float v) {
    const float h = v / 2;
    std::uint32_t bits;
    std::memcpy(&bits, &h, sizeof bits);
    return bits;
}

std::int32_t testNegate(std::int32_t v) { return -v; }
std::int64_t testTwice64(std::int64_t v) { return v * 2; }
double testTwiceDouble(double v) { return v * 2; }

ffi_type* ffiTypeOf(ValueType t) {
    switch (t) {
        case ValueType::Dword: return &ffi_type_uint32;
        case ValueType::Long: return &ffi_type_sint32;
        case ValueType::Float: return &ffi_type_float;
        case ValueType::Int64: return &ffi_type_sint64;
        case ValueType::Double: return &ffi_type_double;
        // Every other value type, such as String, Array and ArrayOut, is passed as a pointer.
        default: return &ffi_type_pointer;
    }
}

Command makeCommand(const char* name, bool value, ValueType result, std::vector<ValueType> parameters, void* function) {
    Command c;
    c.name = name;
    c.returnsValue = value;
    c.result = result;
    c.parameters = std::move(parameters);
    c.function = function;
    return c;
}

void prepare(Command& c) {
    // A command returning a string gets a hidden leading pointer argument, the previous result,
    // which testText and testJoin receive as `previous`.
    if (c.returnsValue && c.result == ValueType::String) c.ffiArguments.push_back(&ffi_type_pointer);
    for (ValueType t : c.parameters) c.ffiArguments.push_back(ffiTypeOf(t));
    ffi_type* result = !c.returnsValue ? &ffi_type_void
                       : c.result == ValueType::Float ? &ffi_type_uint32
                                                      : ffiTypeOf(c.result);
    // The cif keeps a pointer into c.ffiArguments, so that vector must not be changed after this
    // call.
    ffi_prep_cif(&c.cif, FFI_DEFAULT_ABI, static_cast<unsigned>(c.ffiArguments.size()), result, c.ffiArguments.data());
}

// Byte every measured stack is filled with; bytes still equal to it were never written by the
// thread.
constexpr unsigned char stackPattern = 0xA5;
// Far more than any measured use, so that the measurement itself never overflows.
constexpr std::size_t measuredStackSize = std::size_t{16} << 20;

// Thread entry point: calls the std::function whose address was passed as the pthread argument.
void* runWork(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

// Reads memory the sanitizer may still mark as the stack of a finished thread.
__attribute__((no_sanitize("address"))) std::size_t untouchedBytes(const unsigned char* base, std::size_t size) {
    // Counts from the lowest address up to the first byte that differs; a fully untouched stack
    // returns `size`.
    std::size_t i = 0;
    while (i < size && base[i] == stackPattern) ++i;
    return i;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Built on first use; every later call returns the same runtime.
HostRuntime& sharedRuntime() {
    // Never destroyed: the plug-in's shutdown belongs to the end of a program, not of a test.
    static HostRuntime* runtime = new HostRuntime(defaultPluginPath(), std::filesystem::temp_directory_path().string());
    // The comma expression turns interactive dialogs off exactly once, when the runtime is first
    // built.
    static const bool quiet = (runtime->setInteractiveDialogs(false), true);
    (void)quiet;
    return *runtime;
}

const std::vector<Command>& testCommands() {
    // Built once: the plug-in's commands first, then the TEST commands in the order below.
    static const std::vector<Command> commands = [] {
        std::vector<Command> list = sharedRuntime().commands();
        using V = ValueType;
        list.push_back(makeCommand("TEST TEXT", true, V::String, {V::Dword}, reinterpret_cast<void*>(&testText)));
        list.push_back(makeCommand("TEST JOIN", true, V::String, {V::String, V::String}, reinterpret_cast<void*>(&testJoin)));
        list.push_back(makeCommand("TEST FILL", true, V::Dword, {V::ArrayOut, V::Dword}, reinterpret_cast<void*>(&testFill)));
        list.push_back(makeCommand("TEST SUM", true, V::Dword, {V::Array}, reinterpret_cast<void*>(&testSum)));
        list.push_back(makeCommand("TEST HALF", true, V::Float, {V::Float}, reinterpret_cast<void*>(&testHalf)));
        list.push_back(makeCommand("TEST NEGATE", true, V::Long, {V::Long}, reinterpret_cast<void*>(&testNegate)));
        list.push_back(makeCommand("TEST TWICE", true, V::Int64, {V::Int64}, reinterpret_cast<void*>(&testTwice64)));
        list.push_back(makeCommand("TEST TWICE DOUBLE", true, V::Double, {V::Double}, reinterpret_cast<void*>(&testTwiceDouble)));
        for (Command& c : list) {
            // Only entries still lacking argument types whose names start with "TEST " are
            // prepared; rfind at position 0 is a prefix test.
            if (c.ffiArguments.empty() && c.name.rfind("TEST ", 0) == 0) prepare(c);
        }
        // prepare ran only after the last push_back, so no later growth of the list relocates the
        // Commands whose cifs point into them.
        return list;
    }();
    return commands;
}

long liveTestStrings() { return liveStrings; }

namespace {

std::size_t stackUsedByThread(const std::function<void()>& work) {
    void* memory = mmap(nullptr, measuredStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                        -1, 0);
    // The mapping covers the whole stack size; no thread is started if it cannot be had.
    if (memory == MAP_FAILED) throw std::runtime_error("no memory for a measured stack");
    auto* base = static_cast<unsigned char*>(memory);
    std::memset(base, stackPattern, measuredStackSize);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The thread runs on exactly this pattern-filled mapping, so its writes land where
    // untouchedBytes can see them.
    pthread_attr_setstack(&attributes, base, measuredStackSize);
    pthread_t thread;
    // pthread takes a non-const void*; runWork only calls the function through a const pointer.
    const int created = pthread_create(&thread, &attributes, &runWork, const_cast<std::function<void()>*>(&work));
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        // The mapping is released before the throw, since no thread ever used it.
        munmap(memory, measuredStackSize);
        throw std::runtime_error("cannot start a thread with a measured stack");
    }
    pthread_join(thread, nullptr);
    // The stack grows down from the top: the lowest byte written marks the deepest point.
    const std::size_t used = measuredStackSize - untouchedBytes(base, measuredStackSize);
    munmap(memory, measuredStackSize);
    return used;
}

}  // namespace

std::size_t stackUsedBy(const std::function<void()>& work) {
    // What the thread itself takes (its descriptor and thread-local storage sit at the top
    // of the stack memory) is not the work's.
    static const std::size_t idle = stackUsedByThread([] {});
    const std::size_t used = stackUsedByThread(work);
    // With idle 8 KiB and the work at 40 KiB this returns 32 KiB; a result at or below idle gives
    // 0.
    return used > idle ? used - idle : 0;
}

std::string escaped(const std::string& text) {
    std::string out = "\"";
    // Only \n and \r are rewritten: "a\nb" becomes "a\\nb" wrapped in double quotes; quotes inside
    // are left as they are.
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out + "\"";
}

Outcome runSource(const std::string& source, const RunOptions& options) {
    Outcome o;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    try {
        Interpreter interpreter(sharedRuntime(), "test.dba", source, &testCommands());
        o.exitCode = interpreter.run(options);
    } catch (const CompileError& e) {
        // A compile fault is written in the same "line:column: message" form the executable
        // prints, and the run is not attempted.
        std::fputs(describeFaults("", e).c_str(), stderr);
        o.exitCode = exitLoadError;
    }
    o.out = ::testing::internal::GetCapturedStdout();
    o.err = ::testing::internal::GetCapturedStderr();
    return o;
}

std::string loadSource(const std::string& source) {
    try {
        // Constructing the interpreter compiles the source; it is discarded without running.
        Interpreter interpreter(sharedRuntime(), "test.dba", source, &testCommands());
    } catch (const CompileError& e) {
        std::string text = describeFaults("", e);
        text.pop_back();  // the last line end
        return text;
    }
    return {};
}

std::string writeProgram(const std::string& name, const std::string& source) {
    // One folder per test process: mkdtemp replaces the X's once, and every later file goes into
    // that same folder.
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavro_basic_XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    const std::filesystem::path path = folder / name;
    // An existing file of the same name is overwritten.
    std::ofstream(path) << source;
    return path.string();
}

Outcome runTavro(const std::vector<std::string>& arguments) {
    // Each call gets its own numbered output file, so later runs never read an earlier run's
    // output.
    static int counter = 0;
    const std::string out = writeProgram("out" + std::to_string(++counter) + ".txt", "");
    const std::string err = out + ".err";
    std::string command = "'" TAVRO_EXE_PATH "'";
    // Each argument is wrapped in single quotes for the shell, so spaces and empty arguments pass
    // through as single words.
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    Outcome o;
    // A child ended by a signal, rather than by exiting, reports -1.
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = readFile(out);
    o.err = readFile(err);
    return o;
}

}  // namespace tavro::hostrt::basic::testing
