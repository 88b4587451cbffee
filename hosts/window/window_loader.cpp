// Finds and loads the window module when a window is to open: next to the
// program (the build tree), or in the library folder the program was
// installed with (TRAXEL_WINDOW_MODULE_DIR, relative to the program's
// folder). The module answers for the version of its interface the program
// asks for, or says it has none of that version.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "hosts/core/shown_text.h"

#include "hosts/native/session.h"
#include "hosts/native/start_failure.h"
#include "hosts/native/settings.h"
#include "hosts/window/window.h"
#include "hosts/window/window_host.h"

namespace host {

namespace {

std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// ---- A module that can be mapped ------------------------------------------
//
// The dynamic loader maps a library's parts as its ELF header says and
// reads them where they are mapped: a file cut short dies of SIGBUS at the
// first byte past its end, and a FIFO holds its open for ever. So the
// module is opened without waiting, must be a regular file, and its header
// must fit this machine and every part it loads must lie within the file,
// before it is given to the loader.

#if defined(__x86_64__)
constexpr uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kThisMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kThisMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kThisMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t kThisMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr uint16_t kThisMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr uint16_t kThisMachine = EM_S390;
#else
constexpr uint16_t kThisMachine = EM_NONE;  // not checked
#endif

#if UINTPTR_MAX == 0xffffffffffffffffu
using ElfHeader = Elf64_Ehdr;
using ElfPart = Elf64_Phdr;
constexpr unsigned char kThisClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ElfPart = Elf32_Phdr;
constexpr unsigned char kThisClass = ELFCLASS32;
#endif

std::string machineName(uint16_t machine, unsigned char elfClass) {
  const char* bits = elfClass == ELFCLASS64 ? " (64-bit)" : elfClass == ELFCLASS32 ? " (32-bit)" : "";
  switch (machine) {
    case EM_X86_64: return "x86-64";
    case EM_386: return "x86 (32-bit)";
    case EM_AARCH64: return "ARM (64-bit)";
    case EM_ARM: return "ARM (32-bit)";
    case EM_RISCV: return std::string("RISC-V") + bits;
    case EM_PPC64: return "POWER (64-bit)";
    case EM_PPC: return "PowerPC (32-bit)";
    case EM_S390: return std::string("IBM Z") + bits;
    case EM_MIPS: return std::string("MIPS") + bits;
    case EM_LOONGARCH: return "LoongArch";
    default: return "machine number " + std::to_string(machine) + bits;
  }
}

bool readAt(int fd, void* bytes, size_t size, off_t at) {
  return ::pread(fd, bytes, size, at) == static_cast<ssize_t>(size);
}

// "" when the file at path can be given to the dynamic loader, else why
// not, in a few words.
std::string mappableFault(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } const closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  const auto size = static_cast<uint64_t>(info.st_size);
  unsigned char ident[EI_NIDENT] = {};
  if (size < EI_NIDENT || !readAt(fd, ident, EI_NIDENT, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    return "not a library (no ELF header)";
  }
  // The machine is named before anything else is read: another machine's
  // header may have another size.
  uint16_t machine = 0;
  if (size >= 20 && readAt(fd, &machine, sizeof machine, 18)) {
    const bool sameOrder = ident[EI_DATA] == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB);
    if (!sameOrder) machine = static_cast<uint16_t>((machine >> 8) | (machine << 8));
    if ((kThisMachine != EM_NONE && machine != kThisMachine) || ident[EI_CLASS] != kThisClass || !sameOrder) {
      return "built for another machine (" + machineName(machine, ident[EI_CLASS]) + "), not for this one (" +
             machineName(kThisMachine, kThisClass) + ")";
    }
  }
  ElfHeader header{};
  if (size < sizeof header || !readAt(fd, &header, sizeof header, 0)) return "cut short (its ELF header is not whole)";
  if (header.e_type != ET_DYN) return "not a shared library";
  if (header.e_phentsize != sizeof(ElfPart) || header.e_phnum == 0 ||
      header.e_phoff + uint64_t{header.e_phnum} * sizeof(ElfPart) > size) {
    return "cut short (its parts' table lies past its end)";
  }
  for (uint16_t i = 0; i < header.e_phnum; ++i) {
    ElfPart part{};
    if (!readAt(fd, &part, sizeof part, static_cast<off_t>(header.e_phoff + uint64_t{i} * sizeof part))) {
      return "cannot be read";
    }
    if (part.p_type == PT_LOAD && part.p_offset + uint64_t{part.p_filesz} > size) {
      return "cut short (" + std::to_string(size) + " bytes, where its parts need " +
             std::to_string(part.p_offset + uint64_t{part.p_filesz}) + ")";
    }
  }
  // The section table, which comes last in the file: a file cut anywhere
  // loses it first.
  if (header.e_shoff != 0 && header.e_shoff + uint64_t{header.e_shnum} * header.e_shentsize > size) {
    return "cut short (its section table lies past its end)";
  }
  return {};
}

// A library the module needs (SDL2 and what it loads) may be cut short as
// well, where no check before the loader reaches it: should reading it
// fault, the program says so in one line and ends with a host fault's
// status instead of dying of the signal. Only while the loader runs.
char faultLine[256] = "cannot load the window module: a library it needs is damaged (cut short)\n";

void loadFault(int) {
  const ssize_t said = ::write(STDERR_FILENO, faultLine, std::strlen(faultLine));
  static_cast<void>(said);
  ::_exit(pc::kExitHostFault);
}

class LoadFaultGuard {
 public:
  explicit LoadFaultGuard(const char* programName) {
    std::snprintf(faultLine, sizeof faultLine,
                  "%s: cannot load the window module: a library it needs is damaged (cut short)\n", programName);
    struct sigaction action {};
    action.sa_handler = &loadFault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous_);
  }
  ~LoadFaultGuard() { sigaction(SIGBUS, &previous_, nullptr); }
  LoadFaultGuard(const LoadFaultGuard&) = delete;
  LoadFaultGuard& operator=(const LoadFaultGuard&) = delete;

 private:
  struct sigaction previous_ {};
};

// The interface of the module found on disk, of the version this program
// was built with; null with the reason.
const TraxelWindowInterface* loadWindowModule(const char* programName, std::string& error) {
  const std::string folder = programFolder();
  constexpr const char* kFile = "traxel-window.so";
  std::string path = folder + "/" + kFile;
  if (access(path.c_str(), F_OK) != 0) path = folder + "/" TRAXEL_WINDOW_MODULE_DIR "/" + kFile;
  if (const std::string fault = mappableFault(path); !fault.empty()) {
    error = "cannot load the window module " + shownText(path) + ": " + fault;
    return nullptr;
  }
  // Kept loaded to the end: the module's threads and handlers may outlive the window.
  void* module = nullptr;
  {
    const LoadFaultGuard guard(programName);
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (module == nullptr) {
    const char* why = dlerror();
    error = "cannot load the window module: " + shownText(why != nullptr ? why : path);
    return nullptr;
  }
  const auto interfaceOf = reinterpret_cast<TraxelWindowInterfaceOf>(dlsym(module, TRAXEL_WINDOW_INTERFACE_SYMBOL));
  if (interfaceOf == nullptr) {
    error = "the window module " + shownText(path) + " is broken";
    return nullptr;
  }
  const TraxelWindowInterface* found = interfaceOf(TRAXEL_WINDOW_INTERFACE_VERSION);
  if (found == nullptr) {
    error = "the window module " + shownText(path) + " has no interface of version " +
            std::to_string(TRAXEL_WINDOW_INTERFACE_VERSION);
    return nullptr;
  }
  return found;
}

// The interface has every call of its version.
bool whole(const TraxelWindowInterface& module) {
  return module.version == TRAXEL_WINDOW_INTERFACE_VERSION && module.open != nullptr && module.show != nullptr &&
         module.wait != nullptr && module.beep != nullptr && module.wake != nullptr && module.set_title != nullptr &&
         module.save_picture != nullptr && module.place != nullptr && module.close != nullptr;
}

}  // namespace

int runWindow(Session& session, TraxelWindowInterfaceOf moduleOf, FrameWatcher* watcher) {
  std::string error;
  const TraxelWindowInterface* module = nullptr;
  if (moduleOf != nullptr) {
    module = moduleOf(TRAXEL_WINDOW_INTERFACE_VERSION);
    if (module == nullptr) error = "the window module has no interface of this version";
  } else {
    module = loadWindowModule(session.program().name, error);
  }
  if (module != nullptr && !whole(*module)) {
    error = "the window module is broken";
    module = nullptr;
  }
  const HostOptions& options = session.options();
  // The settings kept from the last run, the options over them.
  const std::string settingsFile = settingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  KeptSettings kept;
  std::string warning;
  if (!settingsFile.empty() && !readSettings(settingsFile, kept, warning)) session.report(warning);
  WindowStart start;
  start.look = kept;
  if (options.monitor) start.look.monitor = *options.monitor;
  if (options.pixels) start.look.pixels = *options.pixels;
  start.routeName = session.routeName();
  std::unique_ptr<WindowSessionHost> window;
  if (module != nullptr) window = openWindowHost(*module, options, session.program(), start, watcher, error);
  if (window == nullptr) {
    const std::string message = "no display to open a window on (" + error + "); run headless with --keys FILE";
    session.report(message);
    showStartMessage(session.program().title, message, StartMessage::failure);
    return pc::kExitHostFault;
  }
  if (!session.open(start.look.monitor)) return pc::kExitHostFault;
  const int status = session.run(*window);
  // Kept for the next run: what the person chose with the window's keys,
  // and the window's place; what an option chose was for this run only.
  if (!settingsFile.empty() && warning.empty()) {
    KeptSettings now = window->lookNow();
    if (options.monitor && !window->monitorChanged()) now.monitor = kept.monitor;
    if (options.pixels && !window->pixelsChanged()) now.pixels = kept.pixels;
    if (options.scale > 0) now.window = kept.window;
    std::string fault;
    if (now != kept && !writeSettings(settingsFile, now, fault)) session.report(fault);
  }
  return status;
}

}  // namespace host
