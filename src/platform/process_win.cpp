// Program launch with CreateProcessW and a polled wait; see process.h.
//
// Windows hands a program one command-line text and the program splits it
// itself, so the text is built as the quoted program path, a blank and the
// parameter text exactly as given; no shell (cmd.exe) ever reads it.
//
// The program starts suspended and is put into a job of its own before it
// runs, so every process it starts belongs to the job too; the wait lasts
// until the job has no active process. The job does not end its processes
// when it is closed: at the time-out they go on running. Its output goes
// through a pipe that a thread of ours copies into the log, so a program
// writing much never blocks.
#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/win_handle.h"
#include "common/win_text.h"

namespace trellan {
namespace {

// The program started last and its job (where one could be made), kept open so that it can be asked
// whether anything of it still runs after its wait has timed out.
std::mutex last_mutex;
WinHandle last_job;
WinHandle last_process;

// The system's name for a job of ours: in this session's namespace, with
// no backslash but the namespace's own.
std::wstring job_object_name(const std::string& name)
{
    std::wstring text = L"Local\\trellan-" + to_utf16(name);
    std::replace(text.begin() + 6, text.end(), L'\\', L'_');
    return text;
}

// Whether the job still has a process; a job that cannot be asked counts as
// empty, as a process that cannot be asked counts as ended.
bool job_active(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    return ::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                       nullptr) &&
           info.ActiveProcesses > 0;
}

bool process_running(HANDLE process)
{
    return ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

// The program itself is asked too, so a system whose jobs cannot be asked
// still waits for the program.
bool running(HANDLE job, HANDLE process)
{
    return (process && process_running(process)) || (job && job_active(job));
}

void note_started(WinHandle job, WinHandle process)
{
    const std::lock_guard lock(last_mutex);
    last_job = std::move(job);
    last_process = std::move(process);
}

// The log for a new run, or nothing when it is not a plain file on a disk:
// a link could lead the truncation anywhere.
WinHandle open_output_log(const std::string& path)
{
    if (path.empty())
        return WinHandle();
    WinHandle file(::CreateFileW(to_utf16(path).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !::SetEndOfFile(file.get()))
        return WinHandle();
    return file;
}

// Copies the program's output into the log, at most output_log_limit bytes,
// and reads the rest only to drop it; ends when every writer has closed the
// pipe. Runs on its own thread, which owns both handles.
void drain_output(WinHandle pipe, WinHandle log)
{
    char buffer[4096];
    std::uint64_t logged = 0;
    DWORD got = 0;
    while (::ReadFile(pipe.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (!log.valid() || logged >= output_log_limit)
            continue;
        const auto take =
            static_cast<DWORD>(std::min<std::uint64_t>(got, output_log_limit - logged));
        DWORD written = 0;
        ::WriteFile(log.get(), buffer, take, &written, nullptr);
        logged += take;
    }
}

// Startup information that lets the program inherit exactly `handles`.
class InheritList {
public:
    explicit InheritList(HANDLE* handles, std::size_t count)
    {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (size == 0 || !::InitializeProcThreadAttributeList(list, 1, 0, &size))
            return;
        initialised_ = true;
        if (::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                        count * sizeof(HANDLE), nullptr, nullptr))
            list_ = list;
    }
    ~InheritList()
    {
        if (initialised_)
            ::DeleteProcThreadAttributeList(
                reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
    }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;

    // Null where the system offers no such list.
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    std::vector<char> storage_;
    bool initialised_ = false;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

LaunchOutcome not_started(DWORD error)
{
    LaunchOutcome outcome{LaunchOutcome::Kind::not_started};
    outcome.reason = win_error_text(error);
    return outcome;
}

} // namespace

std::size_t program_path_limit()
{
    return MAX_PATH - 1;
}

LaunchOutcome start_program_and_wait(const std::string& program, const std::string& parameter,
                                     Clock& clock, std::uint32_t timeout_ms, std::uint32_t poll_ms,
                                     const LaunchOptions& options)
{
    const std::wstring application = to_utf16(program);
    std::wstring command_line = L"\"" + application + L"\"";
    if (!parameter.empty())
        command_line += L" " + to_utf16(parameter);

    // Standard input reads nothing; output and error go into the pipe. Only
    // these two handles are made inheritable, and the list below passes
    // only them where the system allows naming them.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    WinHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, 0, nullptr));
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) {
        note_started(WinHandle(), WinHandle());
        return not_started(::GetLastError());
    }
    WinHandle output_read(read_end);
    WinHandle output_write(write_end);
    ::SetHandleInformation(output_write.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.StartupInfo.wShowWindow = options.hidden ? SW_HIDE : SW_SHOWNORMAL;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output_write.get();
    startup.StartupInfo.hStdError = output_write.get();
    HANDLE inherited[2] = {output_write.get(), input.get()};
    const InheritList inherit_list(inherited, input.valid() ? 2 : 1);
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
    if (inherit_list.get()) {
        startup.lpAttributeList = inherit_list.get();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    } else {
        startup.StartupInfo.cb = sizeof startup.StartupInfo;
    }

    PROCESS_INFORMATION info{};
    // The application name is given, so the system never searches for the
    // program.
    if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                          nullptr, nullptr, &startup.StartupInfo, &info)) {
        const DWORD error = ::GetLastError();
        note_started(WinHandle(), WinHandle());
        return not_started(error);
    }
    const WinHandle thread(info.hThread);
    const WinHandle process(info.hProcess);
    // Ours would keep the pipe open after the last writer of the program's
    // ended.
    output_write.reset();
    input.reset();

    // Into the job before it runs, so nothing it starts escapes it. Where
    // no job can be had, the program itself is waited for.
    // The first name is the job's own; each further name is a job nested
    // around it (where the system nests jobs), so that another program can
    // ask by any of them whether the updater still runs.
    const std::wstring job_name =
        options.job_names.empty() ? std::wstring() : job_object_name(options.job_names.front());
    WinHandle job(::CreateJobObjectW(nullptr, job_name.empty() ? nullptr : job_name.c_str()));
    if (job.valid() && !::AssignProcessToJobObject(job.get(), process.get()))
        job.reset();
    std::vector<WinHandle> outer_jobs;
    for (std::size_t i = 1; job.valid() && i < options.job_names.size(); ++i) {
        WinHandle outer(::CreateJobObjectW(nullptr, job_object_name(options.job_names[i]).c_str()));
        if (outer.valid() && ::AssignProcessToJobObject(outer.get(), process.get()))
            outer_jobs.push_back(std::move(outer));
    }
    ::ResumeThread(thread.get());

    try {
        std::thread(drain_output, std::move(output_read), open_output_log(options.output_log))
            .detach();
    } catch (const std::system_error&) {
        // Without the thread the pipe closes here: the program's writes fail
        // instead of blocking.
    }

    // Kept for last_started_program_running, with only the rights it needs.
    HANDLE kept_process = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), process.get(), ::GetCurrentProcess(),
                           &kept_process, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                           0))
        kept_process = nullptr;
    HANDLE kept_job = nullptr;
    if (job.valid() && !::DuplicateHandle(::GetCurrentProcess(), job.get(), ::GetCurrentProcess(),
                                          &kept_job, 0, FALSE, DUPLICATE_SAME_ACCESS))
        kept_job = nullptr;
    note_started(WinHandle(kept_job), WinHandle(kept_process));

    const std::uint32_t t0 = clock.tick_ms();
    for (;;) {
        if (!running(job.get(), process.get())) {
            LaunchOutcome outcome{LaunchOutcome::Kind::ended};
            DWORD code = 0;
            if (::GetExitCodeProcess(process.get(), &code))
                outcome.exit_code = static_cast<int>(code);
            clock.sleep_ms(poll_ms);
            return outcome;
        }
        if ((options.give_up && options.give_up->load()) ||
            static_cast<std::uint32_t>(clock.tick_ms() - t0) >= timeout_ms)
            return LaunchOutcome{LaunchOutcome::Kind::still_running};
        if (options.waiting)
            options.waiting(static_cast<std::uint32_t>(clock.tick_ms() - t0));
        clock.sleep_ms(poll_ms);
    }
}

bool named_job_running(const std::string& name)
{
    const WinHandle job(::OpenJobObjectW(JOB_OBJECT_QUERY, FALSE, job_object_name(name).c_str()));
    if (!job.valid())
        return false;
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!::QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr))
        return true; // it exists: better refuse than start a second updater
    return accounting.ActiveProcesses > 0;
}

bool last_started_program_running()
{
    const std::lock_guard lock(last_mutex);
    return running(last_job.get(), last_process.get());
}

} // namespace trellan
