"""A desktop notification service for tests, on the session bus named by
DBUS_SESSION_BUS_ADDRESS: it owns org.freedesktop.Notifications (and, with
--file-manager, org.freedesktop.FileManager1), records every call as one JSON
line in LOG, and answers each notification that offers actions as ANSWER
says:

  an action key   ActionInvoked with that key, then NotificationClosed
  closed          NotificationClosed, as when the user dismisses it
  silent          nothing: it stays until closed by its sender
  stuck           never replies to Notify at all

Prints "ready" once its names are owned. Runs with Debian's python3 (GI).

    notification_service.py LOG ANSWER [--file-manager]
"""
import json
import sys

import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACES = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""
PATHS = {"org.freedesktop.Notifications": "/org/freedesktop/Notifications",
         "org.freedesktop.FileManager1": "/org/freedesktop/FileManager1"}


class Service:
    def __init__(self, log_path: str, answer: str, file_manager: bool):
        self.log = open(log_path, "a", buffering=1)
        self.answer = answer
        self.next_id = 1
        self.pending_names = list(PATHS) if file_manager else ["org.freedesktop.Notifications"]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            GLib.getenv("DBUS_SESSION_BUS_ADDRESS"),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
        for interface in info.interfaces:
            name = interface.name
            if name in self.pending_names:
                self.bus.register_object(PATHS[name], interface, self.on_call, None, None)
        for name in list(self.pending_names):
            Gio.bus_own_name_on_connection(self.bus, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                           self.on_owned, None)

    def on_owned(self, _bus, name):
        self.pending_names.remove(name)
        if not self.pending_names:
            print("ready", flush=True)

    def record(self, **entry):
        self.log.write(json.dumps(entry) + "\n")

    def emit(self, signal, signature, *values):
        self.bus.emit_signal(None, PATHS["org.freedesktop.Notifications"], "org.freedesktop.Notifications",
                             signal, GLib.Variant(signature, values))

    def on_call(self, _bus, _sender, _path, _interface, method, parameters, invocation):
        args = parameters.unpack()
        if method == "GetCapabilities":
            self.record(method=method)
            invocation.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("recorder", "quorel tests", "1", "1.2")))
        elif method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, timeout = args
            ident = self.next_id
            self.next_id += 1
            self.record(method=method, id=ident, replaces=replaces, app_name=app_name, icon=icon, summary=summary, body=body,
                        actions=actions, hints={key: str(value) for key, value in hints.items()},
                        expire_timeout=timeout)
            if self.answer == "stuck":
                return  # never replied: the caller's timeout must end its wait
            invocation.return_value(GLib.Variant("(u)", (ident,)))
            if actions and self.answer != "silent":
                GLib.timeout_add(50, self.respond, ident)
        elif method == "CloseNotification":
            self.record(method=method, id=args[0])
            invocation.return_value(None)
            self.emit("NotificationClosed", "(uu)", args[0], 3)
        elif method == "ShowItems":
            self.record(method=method, uris=args[0], startup_id=args[1])
            invocation.return_value(None)

    def respond(self, ident):
        if self.answer != "closed":
            self.emit("ActionInvoked", "(us)", ident, self.answer)
        self.emit("NotificationClosed", "(uu)", ident, 2)
        return GLib.SOURCE_REMOVE


def main() -> int:
    log_path, answer = sys.argv[1], sys.argv[2]
    Service(log_path, answer, "--file-manager" in sys.argv[3:])
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
