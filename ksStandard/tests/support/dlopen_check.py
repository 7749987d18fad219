# The standard library installs its crash handler when it is loaded and puts the previous one
# back when it is unloaded: run in a fresh process that does not link the library.
import ctypes
import signal
import sys

libc = ctypes.CDLL(None, use_errno=True)
# A C++ program has the C++ runtime loaded before any library of the suite; this Python process
# does not, and a runtime loaded together with the library would bind to it and keep it.
ctypes.CDLL("libstdc++.so.6", mode=ctypes.RTLD_GLOBAL)


def segv_handler():
    action = ctypes.create_string_buffer(256)
    if libc.sigaction(signal.SIGSEGV, None, action) != 0:
        sys.exit("sigaction failed")
    return ctypes.c_void_p.from_buffer(action).value


def module_of(address):
    class DlInfo(ctypes.Structure):
        _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                    ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]
    info = DlInfo()
    if address is None or libc.dladdr(ctypes.c_void_p(address), ctypes.byref(info)) == 0:
        return ""
    return info.dli_fname.decode()


def loaded(name):
    with open("/proc/self/maps") as maps:
        return name in maps.read()


before = segv_handler()
library = ctypes.CDLL(sys.argv[1], mode=ctypes.RTLD_LOCAL)
during = segv_handler()
if during == before or "libksplatform" not in module_of(during):
    sys.exit("no crash handler of the suite after loading: %s" % module_of(during))
import _ctypes
_ctypes.dlclose(library._handle)
if loaded("libksStandard.so"):
    sys.exit("libksStandard.so stays loaded after dlclose")
after = segv_handler()
if after != before:
    sys.exit("the previous handler is not back after unloading")
print("handler installed at load and removed at unload")
