# Keeps a Python program off the network, as an offline machine would: a
# preview's converter is started with the folder holding this file first on
# PYTHONPATH, so Python runs it at start-up, before the program's own code.
# An audit hook cannot be removed once added and sees everything the program
# loads; the environment, and with it this guard, passes on to any Python
# program it starts.
#
# Refused, with the errors an offline machine gives, so that a fetch fails
# as the converters expect one to (urllib's URLError, an OSError) and they go
# on without it: every address a socket would reach or listen on (connect,
# bind, sendto, sendmsg) but a local (AF_UNIX) one, and every name looked up
# but "localhost" (a numeric address needs no look-up). Refused too: opening
# a file or a page through the desktop (os.startfile, webbrowser.open), whose
# program would start outside the preview's job and outlive the window.
# Programs the converter runs itself stay in the job, and so are allowed:
# rst2pdf asks fc-match for fonts.
#
# Then the user's own sitecustomize, if one lies further along sys.path,
# runs as it would have without this one.
import sys


def _guard():
    import errno

    def unreachable():
        return OSError(errno.ENETUNREACH, "Network is unreachable")

    def no_name():
        socket = sys.modules["socket"]
        return socket.gaierror(getattr(socket, "EAI_AGAIN", -3), "Temporary failure in name resolution")

    def resolved_offline(host):
        if host is None:
            return True
        socket = sys.modules["socket"]
        if isinstance(host, bytes):
            host = host.decode("ascii", "replace")
        if not isinstance(host, str):
            return False
        if host.lower().rstrip(".") == "localhost":
            return True
        for family in (socket.AF_INET, getattr(socket, "AF_INET6", None)):
            if family is not None:
                try:
                    socket.inet_pton(family, host)
                    return True
                except (OSError, ValueError, TypeError):
                    pass
        return False

    def local(sock):
        family = getattr(sys.modules["socket"], "AF_UNIX", None)
        return family is not None and sock.family == family

    def hook(event, arguments):
        if event.startswith("socket."):
            if event in ("socket.connect", "socket.sendto", "socket.sendmsg"):
                if not local(arguments[0]):
                    raise unreachable()
            elif event == "socket.bind":
                if not local(arguments[0]):
                    raise OSError(errno.EADDRNOTAVAIL, "Cannot assign requested address")
            elif event == "socket.getaddrinfo":
                if not resolved_offline(arguments[0]):
                    raise no_name()
            elif event in ("socket.gethostbyname", "socket.gethostbyname_ex"):
                if not resolved_offline(arguments[0]):
                    raise no_name()
            elif event in ("socket.gethostbyaddr", "socket.getnameinfo"):
                raise no_name()
        elif event in ("os.startfile", "webbrowser.open"):
            raise OSError(errno.EPERM, "A preview opens nothing: " + str(arguments[0]))

    sys.addaudithook(hook)


def _run_users_own():
    import importlib.machinery
    import importlib.util
    import os

    here = os.path.normcase(os.path.dirname(os.path.abspath(__file__)))
    later = []
    passed = False
    for entry in sys.path:
        try:
            same = os.path.normcase(os.path.abspath(entry or os.curdir)) == here
        except (TypeError, ValueError):
            same = False
        if same:
            passed = True
        elif passed:
            later.append(entry)
    found = importlib.machinery.PathFinder.find_spec(__name__, later)
    if found is None or found.loader is None:
        return
    module = importlib.util.module_from_spec(found)
    sys.modules[__name__] = module
    found.loader.exec_module(module)


# A Python without audit hooks (before 3.8) would run the converter
# unguarded: it does not run it.
if not hasattr(sys, "addaudithook"):
    raise SystemExit("A preview's converter is kept off the network only by Python 3.8 or later.")
_guard()
_run_users_own()
