// Desktop notifications over the session bus (org.freedesktop.Notifications),
// with GIO's D-Bus client; no display is needed.
#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/DesktopParts.h"

namespace {

// Every call to the bus waits at most this long: a service that is missing
// answers at once, one that is stuck costs this much and no more.
constexpr gint kCallTimeoutMs = 2000;
// How long a notification's actions are carried out after it was sent. It
// is also the time on screen asked of the service, which may close it then.
constexpr gint kActionsOfferedMs = 20000;

const char kNotifications[] = "org.freedesktop.Notifications";
const char kNotificationsPath[] = "/org/freedesktop/Notifications";
const char kFileManager[] = "org.freedesktop.FileManager1";
const char kFileManagerPath[] = "/org/freedesktop/FileManager1";
const char kBus[] = "org.freedesktop.DBus";
const char kBusPath[] = "/org/freedesktop/DBus";

// Clicking the notification itself is the "default" action: it opens too.
const char kDefaultAction[] = "default";
const char kOpenAction[] = "open";
const char kShowAction[] = "show-in-folder";

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

std::string TakeString(gchar* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// D-Bus strings must be UTF-8: other bytes show as U+FFFD.
std::string ValidUtf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE) {
    return text;
  }
  return TakeString(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

// The body for a service that reads it as markup. Only what markup would
// take for its own is escaped: not every service knows other entities.
std::string EscapedForMarkup(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// A notification whose actions are still carried out.
struct Offered {
  guint32 id = 0;
  std::string uri;
  bool settled = false;  // acted on, or closed
};

struct Session {
  bool tried = false;
  Connection bus;  // set once a notification service has answered
  bool actions = false;
  bool markup = false;
  int fileManager = -1;  // unknown until asked
  std::vector<guint> subscriptions;
  std::vector<Offered> offered;
  gint64 offeredUntil = 0;  // monotonic time, microseconds
  guint32 lastId = 0;       // of the notification sent last
};

Session& TheSession() {
  static Session session;
  return session;
}

// The session bus's address as the desktop session sets it. No bus is
// started when there is none (as GIO would by launching one for a display).
std::string SessionBusAddress() {
  const gchar* const address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') {
    return address;
  }
  const gchar* const runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') {
    return {};
  }
  const std::string socket = std::string(runtime) + "/bus";
  if (g_file_test(socket.c_str(), G_FILE_TEST_EXISTS) == FALSE) {
    return {};
  }
  return "unix:path=" + TakeString(g_dbus_address_escape_value(socket.c_str()));
}

// Dispatches the main context's events until `done()` or `timeoutMs` passed.
template <typename Done>
void IterateUntil(Done done, guint timeoutMs) {
  bool passed = false;
  const guint timer = g_timeout_add(
      timeoutMs,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &passed);
  while (!done() && !passed) {
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!passed) {
    g_source_remove(timer);
  }
}

struct PendingConnection {
  GDBusConnection* connection = nullptr;
  bool done = false;
};

// Connecting has no time limit of its own: it is cancelled after the call
// timeout.
Connection Connect(const std::string& address) {
  const std::unique_ptr<GCancellable, ObjectUnref> cancellable(g_cancellable_new());
  PendingConnection pending;
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable.get(),
      [](GObject* /*source*/, GAsyncResult* result, gpointer data) {
        auto* const waiting = static_cast<PendingConnection*>(data);
        waiting->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
        waiting->done = true;
      },
      &pending);
  IterateUntil([&] { return pending.done; }, kCallTimeoutMs);
  if (!pending.done) {
    g_cancellable_cancel(cancellable.get());
    while (!pending.done) {
      g_main_context_iteration(nullptr, TRUE);
    }
  }
  return Connection(pending.connection);
}

Variant Call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
             GVariant* parameters, const char* replyType) {
  GError* error = nullptr;
  GVariant* const reply = g_dbus_connection_call_sync(
      bus, name, path, interface, method, parameters,
      replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      &error);
  if (error != nullptr) {
    g_error_free(error);
  }
  return Variant(reply);
}

std::vector<std::string> Strings(const Variant& reply) {
  std::vector<std::string> strings;
  if (!reply) {
    return strings;
  }
  GVariantIter* iter = nullptr;
  g_variant_get(reply.get(), "(as)", &iter);
  const gchar* text = nullptr;
  while (g_variant_iter_next(iter, "&s", &text) != FALSE) {
    strings.emplace_back(text);
  }
  g_variant_iter_free(iter);
  return strings;
}

bool Contains(const std::vector<std::string>& strings, const char* wanted) {
  return std::find(strings.begin(), strings.end(), wanted) != strings.end();
}

Offered* FindOffered(guint32 id) {
  for (Offered& offered : TheSession().offered) {
    if (offered.id == id) {
      return &offered;
    }
  }
  return nullptr;
}

void OpenInDefaultViewer(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error) == FALSE) {
    g_error_free(error);
  }
}

void ShowInFolder(GDBusConnection* bus, const std::string& uri) {
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.c_str());
  Call(bus, kFileManager, kFileManagerPath, kFileManager, "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr);
}

void OnNotificationSignal(GDBusConnection* bus, const gchar* /*sender*/, const gchar* /*path*/,
                          const gchar* /*interface*/, const gchar* signal, GVariant* parameters, gpointer /*data*/) {
  guint32 id = 0;
  if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    Offered* const offered = FindOffered(id);
    if (offered == nullptr || offered->settled) {
      return;
    }
    offered->settled = true;
    if (g_strcmp0(action, kDefaultAction) == 0 || g_strcmp0(action, kOpenAction) == 0) {
      OpenInDefaultViewer(offered->uri);
    } else if (g_strcmp0(action, kShowAction) == 0) {
      ShowInFolder(bus, offered->uri);
    }
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    if (Offered* const offered = FindOffered(id)) {
      offered->settled = true;
    }
  }
}

// Connects and asks the service what it can show, once per process; false
// when there is no bus or no service answering on it.
bool ServiceAnswers(Session& session) {
  if (session.tried) {
    return static_cast<bool>(session.bus);
  }
  session.tried = true;
  const std::string address = SessionBusAddress();
  Connection bus = address.empty() ? Connection() : Connect(address);
  if (!bus) {
    return false;
  }
  const Variant reply =
      Call(bus.get(), kNotifications, kNotificationsPath, kNotifications, "GetCapabilities", nullptr, "(as)");
  if (!reply) {
    return false;
  }
  const std::vector<std::string> capabilities = Strings(reply);
  session.actions = Contains(capabilities, "actions");
  session.markup = Contains(capabilities, "body-markup");
  // Subscribed before anything is sent; the signals wait in the main context
  // until it next runs.
  for (const char* signal : {"ActionInvoked", "NotificationClosed"}) {
    session.subscriptions.push_back(g_dbus_connection_signal_subscribe(
        bus.get(), kNotifications, kNotifications, signal, kNotificationsPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        OnNotificationSignal, nullptr, nullptr));
  }
  session.bus = std::move(bus);
  return true;
}

// Whether the desktop has a file manager that shows files in their folder,
// running or started on demand.
bool FileManagerOffered(Session& session) {
  if (session.fileManager < 0) {
    GDBusConnection* const bus = session.bus.get();
    const Variant owned = Call(bus, kBus, kBusPath, kBus, "NameHasOwner", g_variant_new("(s)", kFileManager), "(b)");
    gboolean running = FALSE;
    if (owned) {
      g_variant_get(owned.get(), "(b)", &running);
    }
    session.fileManager =
        running != FALSE ||
        Contains(Strings(Call(bus, kBus, kBusPath, kBus, "ListActivatableNames", nullptr, "(as)")), kFileManager);
  }
  return session.fileManager > 0;
}

std::string FileUri(const std::string& path) {
  const std::unique_ptr<GFile, ObjectUnref> file(g_file_new_for_path(path.c_str()));
  return TakeString(g_file_get_uri(file.get()));
}

}  // namespace

void SendBusNotification(const DesktopNotification& notification) {
  Session& session = TheSession();
  if (!ServiceAnswers(session)) {
    return;
  }
  const bool offersActions = session.actions && !notification.file.empty() && !notification.openLabel.empty();
  const std::string uri = offersActions ? FileUri(notification.file) : std::string();
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (offersActions) {
    const std::string open = ValidUtf8(notification.openLabel);
    for (const char* key : {kDefaultAction, kOpenAction}) {
      g_variant_builder_add(&actions, "s", key);
      g_variant_builder_add(&actions, "s", open.c_str());
    }
    if (!notification.showLabel.empty() && FileManagerOffered(session)) {
      g_variant_builder_add(&actions, "s", kShowAction);
      g_variant_builder_add(&actions, "s", ValidUtf8(notification.showLabel).c_str());
    }
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("quorel"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(notification.failure ? 2 : 1));
  const std::string body = ValidUtf8(notification.body);
  const std::string shownBody = session.markup ? EscapedForMarkup(body) : body;
  const guint32 replaced = notification.replacesPrevious ? session.lastId : 0U;
  if (Offered* const gone = FindOffered(replaced)) {
    gone->settled = true;  // its actions go with it
  }
  const Variant reply = Call(session.bus.get(), kNotifications, kNotificationsPath, kNotifications, "Notify",
                             g_variant_new("(susssasa{sv}i)", "Quorel", replaced, "quorel",
                                           ValidUtf8(notification.summary).c_str(), shownBody.c_str(), &actions,
                                           &hints, offersActions ? kActionsOfferedMs : -1),
                             "(u)");
  if (!reply) {
    return;
  }
  Offered offered;
  g_variant_get(reply.get(), "(u)", &offered.id);
  session.lastId = offered.id;
  if (!offersActions) {
    return;
  }
  offered.uri = uri;
  session.offered.push_back(std::move(offered));
  session.offeredUntil = g_get_monotonic_time() + gint64{kActionsOfferedMs} * 1000;
}

void FinishBusNotifications() {
  Session& session = TheSession();
  if (session.bus) {
    const auto allSettled = [&session] {
      return std::all_of(session.offered.begin(), session.offered.end(),
                         [](const Offered& offered) { return offered.settled; });
    };
    const gint64 leftMs = (session.offeredUntil - g_get_monotonic_time()) / 1000;
    if (!allSettled() && leftMs > 0) {
      IterateUntil(allSettled, static_cast<guint>(leftMs));
    }
    for (const Offered& offered : session.offered) {
      if (!offered.settled) {
        Call(session.bus.get(), kNotifications, kNotificationsPath, kNotifications, "CloseNotification",
             g_variant_new("(u)", offered.id), nullptr);
      }
    }
    for (const guint subscription : session.subscriptions) {
      g_dbus_connection_signal_unsubscribe(session.bus.get(), subscription);
    }
  }
  session = Session();
}
