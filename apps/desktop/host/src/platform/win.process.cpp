// Child processes on Windows: CreateProcessW with pipes and a UTF-16 environment block. A child
// that must die with the host, or be ended with everything it starts, runs in a job object of its
// own: the system kills a KILL_ON_JOB_CLOSE job's processes when its last handle closes, which
// happens at the latest when the host exits or is killed.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <thread>

#include "platform/process.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {
namespace {

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        reset(std::exchange(other.h_, nullptr));
        return *this;
    }
    ~Handle() { reset(); }
    HANDLE get() const { return h_; }
    HANDLE release() { return std::exchange(h_, nullptr); }
    void reset(HANDLE h = nullptr) {
        if (h_) ::CloseHandle(h_);
        h_ = h;
    }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_ = nullptr;
};

Error last_error() { return fail(describe_last_error()); }

// Jobs of the children started with one, by process id; an entry stays until its child's end is
// seen, so kill_process_group still finds a job whose ChildProcess handle was dropped.
struct Jobs {
    std::mutex mutex;
    std::map<DWORD, HANDLE> by_pid;
};
Jobs& jobs() {
    static Jobs instance;
    return instance;
}
void forget_job(DWORD pid) {
    auto& j = jobs();
    std::lock_guard lock(j.mutex);
    if (auto found = j.by_pid.find(pid); found != j.by_pid.end()) {
        ::CloseHandle(found->second);
        j.by_pid.erase(found);
    }
}

class WinChild final : public ChildProcess {
public:
    WinChild(Handle process, DWORD pid, Handle out, Handle err, std::size_t limit)
        : process_(std::move(process)), pid_(pid), out_(std::move(out)), err_(std::move(err)), limit_(limit) {}

    int pid() const override { return static_cast<int>(pid_); }

    Result<int> wait() override {
        if (exited_) return exit_code_;
        if (::WaitForSingleObject(process_.get(), INFINITE) == WAIT_FAILED) return last_error();
        return record();
    }

    Result<void> kill() override {
        if (exited_) return {};
        // Exit code 1, as the engine's exit handler and stop_command expect of a killed child.
        if (!::TerminateProcess(process_.get(), 1) && ::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0)
            return last_error();
        return {};
    }

    bool running() override {
        if (exited_) return false;
        if (::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) return true;
        (void)record();
        return false;
    }

    Result<Output> collect() override {
        Output output;
        // Both pipes are drained together so a child filling one of them never blocks.
        std::thread err_reader;
        if (err_) err_reader = std::thread([&] { drain(err_, output.err, output.err_truncated); });
        if (out_) drain(out_, output.out, output.out_truncated);
        if (err_reader.joinable()) err_reader.join();
        out_.reset();
        err_.reset();
        auto code = wait();
        if (!code) return std::move(code).take_error();
        output.code = *code;
        return output;
    }

private:
    void drain(const Handle& pipe, std::string& sink, bool& cut) const {
        char buffer[65536];
        DWORD got = 0;
        while (::ReadFile(pipe.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            std::size_t room = limit_ - std::min(limit_, sink.size());
            std::size_t keep = std::min<std::size_t>(room, got);
            sink.append(buffer, keep);
            if (keep < got) cut = true;
        }
    }

    Result<int> record() {
        DWORD code = 0;
        if (!::GetExitCodeProcess(process_.get(), &code)) return last_error();
        exited_ = true;
        exit_code_ = static_cast<int>(code);
        forget_job(pid_);
        return exit_code_;
    }

    Handle process_;
    DWORD pid_;
    Handle out_;
    Handle err_;
    std::size_t limit_;
    bool exited_ = false;
    int exit_code_ = 0;
};

// Quotes one argument so CommandLineToArgvW and the C runtime read it back unchanged.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (auto it = arg.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

std::wstring command_line(const SpawnOptions& options) {
    std::wstring line;
    append_quoted(line, widen(options.argv[0]));
    for (std::size_t i = 1; i < options.argv.size(); ++i) {
        line += L' ';
        if (options.verbatim_arguments) {
            line += widen(options.argv[i]);
        } else {
            append_quoted(line, widen(options.argv[i]));
        }
    }
    return line;
}

std::vector<std::string>& kept_from_children() {
    static std::vector<std::string> variables;
    return variables;
}

// Windows compares variable names without regard to case.
bool same_name(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](wchar_t x, wchar_t y) { return ::towupper(x) == ::towupper(y); });
}

std::wstring environment_block(const SpawnOptions& options) {
    std::vector<std::wstring> names;
    for (const auto& k : kept_from_children()) names.push_back(widen(k));
    for (const auto& [k, v] : options.extra_env) names.push_back(widen(k));
    for (const auto& k : options.removed_env) names.push_back(widen(k));
    std::vector<std::wstring> entries;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
            std::wstring_view entry(e);
            // "=C:=C:\..." entries (the drive's current folder) start with the separator itself.
            std::wstring_view name = entry.substr(0, entry.find(L'=', 1));
            if (std::none_of(names.begin(), names.end(), [&](const std::wstring& n) { return same_name(n, name); }))
                entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [k, v] : options.extra_env) entries.push_back(widen(k) + L"=" + widen(v));
    std::wstring joined;
    for (const auto& e : entries) {
        joined += e;
        joined += L'\0';
    }
    joined += L'\0';
    return joined;
}

struct Pipe {
    Handle read;
    Handle write;
};

// A pipe whose write end alone can be inherited, by the child.
Result<Pipe> make_pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!::CreatePipe(&r, &w, &inherit, 0)) return last_error();
    Pipe pipe{Handle(r), Handle(w)};
    ::SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

Result<Handle> open_null(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE h = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    return Handle(h);
}

// The host's own standard handle, made inheritable for the child.
HANDLE inherited_std(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    if (h && h != INVALID_HANDLE_VALUE) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return h;
}

Result<Handle> make_job(bool kill_on_close) {
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return last_error();
    if (kill_on_close) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
            return last_error();
    }
    return job;
}

class ProcessWatch final : public ExitWatch {
public:
    explicit ProcessWatch(Handle process) : process_(std::move(process)) {}
    bool ended_within(std::chrono::milliseconds within) override {
        return ::WaitForSingleObject(process_.get(), static_cast<DWORD>(within.count())) == WAIT_OBJECT_0;
    }

private:
    Handle process_;
};

}  // namespace

void keep_from_children(std::string variable) { kept_from_children().push_back(std::move(variable)); }

void use_command_interpreter(SpawnOptions& options, const std::string& command) {
    // "/S" takes the outer quotes off and leaves everything between them to cmd as typed.
    options.argv = {"cmd", "/D", "/S", "/C", "\"" + command + "\""};
    options.verbatim_arguments = true;
}

Result<std::unique_ptr<ExitWatch>> watch_exit(int pid) {
    Handle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    if (!process) return last_error();
    return std::unique_ptr<ExitWatch>(std::make_unique<ProcessWatch>(std::move(process)));
}

Result<std::unique_ptr<ChildProcess>> spawn(const SpawnOptions& options) {
    if (options.argv.empty()) return fail(describe_os_error(ERROR_INVALID_PARAMETER));

    Pipe out, err;
    Handle in_null, out_null, err_null;
    auto prepare = [&](Stdio mode, Pipe& pipe, Handle& null_handle, DWORD access) -> Result<void> {
        if (mode == Stdio::Capture) {
            CORVANE_TRY(pipe, make_pipe());
        } else if (mode == Stdio::Null) {
            CORVANE_TRY(null_handle, open_null(access));
        }
        return {};
    };
    Pipe unused_in;
    CORVANE_TRY_VOID(prepare(options.stdin_mode == Stdio::Capture ? Stdio::Null : options.stdin_mode, unused_in,
                             in_null, GENERIC_READ));
    CORVANE_TRY_VOID(prepare(options.stdout_mode, out, out_null, GENERIC_WRITE));
    CORVANE_TRY_VOID(prepare(options.stderr_mode, err, err_null, GENERIC_WRITE));
    auto pick = [](Stdio mode, const Pipe& pipe, const Handle& null_handle, DWORD which) {
        if (mode == Stdio::Inherit) return inherited_std(which);
        return pipe.write ? pipe.write.get() : null_handle.get();
    };
    HANDLE std_handles[3] = {
        options.stdin_mode == Stdio::Inherit ? inherited_std(STD_INPUT_HANDLE) : in_null.get(),
        pick(options.stdout_mode, out, out_null, STD_OUTPUT_HANDLE),
        pick(options.stderr_mode, err, err_null, STD_ERROR_HANDLE),
    };

    // Only the three standard handles reach the child, never another thread's inheritable ones
    // (sockets of HTTP transfers, listeners), which a long-lived child such as the engine would
    // otherwise keep open.
    std::vector<HANDLE> inherited;
    for (HANDLE h : std_handles) {
        if (h && h != INVALID_HANDLE_VALUE && std::find(inherited.begin(), inherited.end(), h) == inherited.end())
            inherited.push_back(h);
    }
    SIZE_T attribute_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
    std::vector<char> attribute_storage(attribute_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size)) return last_error();
    struct AttributeList {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~AttributeList() { ::DeleteProcThreadAttributeList(list); }
    } attribute_guard{attributes};
    if (!inherited.empty() &&
        !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                     inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
        return last_error();
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = std_handles[0];
    startup.StartupInfo.hStdOutput = std_handles[1];
    startup.StartupInfo.hStdError = std_handles[2];
    startup.lpAttributeList = attributes;

    Handle job;
    const bool in_job = options.die_with_host || options.new_process_group;
    if (in_job) {
        CORVANE_TRY(job, make_job(options.die_with_host));
    }

    std::wstring line = command_line(options);
    std::wstring env = environment_block(options);
    std::wstring cwd = options.cwd.empty() ? std::wstring() : wide_path(options.cwd);
    PROCESS_INFORMATION info{};
    // Suspended until it is in its job, so nothing it starts can escape the job, and until its
    // priority is set, so everything it starts inherits that. The priority is set by call rather
    // than by creation flag, which not every implementation of the API honours.
    const bool suspended = in_job || options.below_host_priority;
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | (suspended ? CREATE_SUSPENDED : 0);
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, env.data(),
                          cwd.empty() ? nullptr : cwd.c_str(), &startup.StartupInfo, &info)) {
        return last_error();
    }
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    if ((in_job && !::AssignProcessToJobObject(job.get(), process.get())) ||
        (options.below_host_priority && !::SetPriorityClass(process.get(), BELOW_NORMAL_PRIORITY_CLASS))) {
        auto error = last_error();
        ::TerminateProcess(process.get(), 1);
        return error;
    }
    if (suspended) ::ResumeThread(thread.get());
    if (in_job) {
        auto& j = jobs();
        std::lock_guard lock(j.mutex);
        j.by_pid[info.dwProcessId] = job.release();
    }
    return std::unique_ptr<ChildProcess>(std::make_unique<WinChild>(
        std::move(process), info.dwProcessId, std::move(out.read), std::move(err.read), options.capture_limit));
}

Result<void> kill_process_group(int leader_pid) {
    if (leader_pid <= 0) return fail(describe_os_error(ERROR_INVALID_PARAMETER));
    auto& j = jobs();
    std::lock_guard lock(j.mutex);
    auto found = j.by_pid.find(static_cast<DWORD>(leader_pid));
    if (found == j.by_pid.end()) return {};  // already ended and reaped
    if (!::TerminateJobObject(found->second, 1)) return last_error();
    return {};
}

}  // namespace corvane::platform
