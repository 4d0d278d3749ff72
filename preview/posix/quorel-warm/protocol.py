# What the window and the kept converter (quorel-warm.py) say to each other,
# over the SOCK_SEQPACKET socket that is the kept converter's standard
# input: one message a packet, its fields separated by NUL. The window's
# side (preview/posix/WarmConverter.cpp) is built with VERSION read from
# this file, and takes a kept converter whose `ready` names another for one
# it cannot use: the converter then runs the usual way.
#
#   window -> kept:  run, id, folder, script path, arguments...
#                        with the descriptor for the run's standard output
#                        and error
#                    cancel, id
#   kept -> window:  ready, version         (it has loaded the converter)
#                    started, id, pid       (a process group of its own)
#                    ended, id, wait status
#                    cold, id               (what is loaded is no longer what
#                                            is on disk: nothing ran; start
#                                            it anew)
#                    cancelled, id          (cancelled before it started)
#
# An id is a positive decimal number, chosen by the window. Anything the
# kept converter cannot do the way the converter would run (an import that
# fails, a script it cannot read) ends it before `ready`; it ends when the
# window closes its end.

VERSION = 2

# The longest message the window sends (the window refuses to send one
# longer) and the longest it reads.
LONGEST_REQUEST = 64 * 1024
LONGEST_REPLY = 256


def message(*fields):
    return b"\0".join(f if isinstance(f, bytes) else str(f).encode() for f in fields)


def fields_of(packet):
    return packet.split(b"\0")
