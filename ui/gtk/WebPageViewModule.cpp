// The web view module (quorel-webview.so): a WebKitGTK view of its own
// making, with a context of its own, loaded by the options window when the
// HTML page is first shown. The toolkit's own web view would share WebKit's
// default context, whose website data lives in the user's home folder.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>

#include <wx/nativewin.h>
#include <wx/sizer.h>

#include "platform/ModuleExport.h"
#include "ui/PreviewPagePolicy.h"
#include "ui/WebPageView.h"

namespace {

constexpr char kRulesName[] = "preview-";

template <typename T>
struct GObjectUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFreeString {
  void operator()(char* text) const { g_free(text); }
};
using GString_ = std::unique_ptr<char, GFreeString>;

// What the preview scheme serves. Owned by the view's web context, which
// may outlive the view's own object for a moment.
struct PageSource {
  WebViewPlaces places;
  std::string pagePath;
};

void DeletePageSource(gpointer data) { std::unique_ptr<PageSource> owned(static_cast<PageSource*>(data)); }

void FailRequest(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not part of the preview");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// A file is handed over as a stream: WebKit reads it as it needs it.
void ServePreviewRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto* source = static_cast<const PageSource*>(data);
  const GString_ decoded(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
  const std::string file =
      decoded ? PreviewRequestFile(decoded.get(), source->places, source->pagePath) : std::string();
  struct stat status {};
  if (file.empty() || ::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    FailRequest(request);
    return;
  }
  const GObjectPtr<GFile> handle(g_file_new_for_path(file.c_str()));
  const GObjectPtr<GFileInputStream> stream(g_file_read(handle.get(), nullptr, nullptr));
  if (!stream) {
    FailRequest(request);
    return;
  }
  std::string mime = "text/html";
  if (file != source->pagePath) {
    const GString_ type(g_content_type_guess(file.c_str(), nullptr, 0, nullptr));
    const GString_ guessed(type ? g_content_type_get_mime_type(type.get()) : nullptr);
    mime = guessed ? guessed.get() : "application/octet-stream";
  }
  webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream.get()), status.st_size, mime.c_str());
}

// The file manager shows the file, selected in its folder; nothing is opened.
void ShowInFolder(const std::string& fileUri) {
  GDBusConnection* const bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", fileUri.c_str());
  // The connection is let go once the answer is in: a call sent without
  // waiting for one could be lost with the connection.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer /*data*/) {
        GVariant* const answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (answer != nullptr) {
          g_variant_unref(answer);
        }
        g_object_unref(source);
      },
      nullptr);
}

// A local file the page links to: never something that would run.
LinkedFileAction LocalFileAction(const std::string& fileUri) {
  const GObjectPtr<GFile> file(g_file_new_for_uri(fileUri.c_str()));
  const GObjectPtr<GFileInfo> info(g_file_query_info(
      file.get(), G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_UNIX_MODE,
      G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  if (!info) {
    return LinkedFileAction::kNothing;
  }
  const char* const type = g_file_info_get_content_type(info.get());
  const GString_ mime(type != nullptr ? g_content_type_get_mime_type(type) : nullptr);
  const guint32 mode = g_file_info_get_attribute_uint32(info.get(), G_FILE_ATTRIBUTE_UNIX_MODE);
  return LinkedFileActionFor(mime ? mime.get() : "application/octet-stream",
                             g_file_info_get_file_type(info.get()) == G_FILE_TYPE_REGULAR, (mode & 0111U) != 0,
                             [](const std::string& mimeType, const std::string& of) {
                               return g_content_type_is_mime_type(mimeType.c_str(), of.c_str()) != FALSE;
                             });
}

// A link the user clicked leaves the preview for the desktop's own handler
// (a browser, a mail program, a viewer for a linked document).
void OpenOutside(const std::string& uri) {
  std::string target = uri;
  const std::string ownPrefix = std::string(kPreviewScheme) + "://page";
  if (target.compare(0, ownPrefix.size(), ownPrefix) == 0) {
    target = "file://" + target.substr(ownPrefix.size());  // the same path, as the file it names
  }
  const GString_ scheme(g_uri_parse_scheme(target.c_str()));
  if (!scheme) {
    return;
  }
  const std::string name = scheme.get();
  if (name == "file") {
    switch (LocalFileAction(target)) {
      case LinkedFileAction::kOpen:
        break;
      case LinkedFileAction::kShowInFolder:
        ShowInFolder(target);
        return;
      case LinkedFileAction::kNothing:
        return;
    }
  } else if (name != "http" && name != "https" && name != "mailto") {
    return;
  }
  static_cast<void>(g_app_info_launch_default_for_uri(target.c_str(), nullptr, nullptr));
}

std::string WithoutFragment(const std::string& uri) { return uri.substr(0, uri.find('#')); }

class WebKitPageView : public WebPageView {
 public:
  WebKitPageView(wxWindow* parent, const WebViewPlaces& places) : WebPageView(parent, wxID_ANY) {
    auto owned = std::make_unique<PageSource>();
    owned->places = places;
    source = owned.get();

    // Nothing of the page is kept: its data lives in memory, for this view only.
    const GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
    context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context.get(), kPreviewScheme, ServePreviewRequest, owned.release(),
                                           DeletePageSource);
    // Like file:, so that the page may show the document's pictures named by absolute file: URLs.
    webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context.get()),
                                                         kPreviewScheme);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, FALSE);
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_html5_local_storage(settings, FALSE);
    webkit_settings_set_enable_html5_database(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

    content.reset(webkit_user_content_manager_new());
    GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "settings",
                                                settings, "user-content-manager", content.get(), nullptr));
    g_object_unref(settings);
    view = WEBKIT_WEB_VIEW(widget);
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), this);
    gtk_widget_show(widget);
    auto* holder = new wxNativeWindow(this, wxID_ANY, widget);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(holder, 1, wxEXPAND);
    SetSizer(sizer);

    CompileRules(places);
  }

  ~WebKitPageView() override {
    g_cancellable_cancel(cancel.get());
    g_signal_handlers_disconnect_by_data(view, this);
    webkit_web_view_stop_loading(view);
  }
  WebKitPageView(const WebKitPageView&) = delete;
  WebKitPageView& operator=(const WebKitPageView&) = delete;

  void ShowPage(const std::string& pagePath) override {
    source->pagePath = pagePath;
    const std::string::size_type slash = pagePath.rfind('/');
    pageUri = PreviewPageUri(source->places.documentFolder,
                             slash == std::string::npos ? pagePath : pagePath.substr(slash + 1));
    if (rulesReady) {
      webkit_web_view_load_uri(view, pageUri.c_str());
    }
  }

  void SetDocumentFolder(const std::string& folder) override {
    if (folder == source->places.documentFolder) {
      return;
    }
    source->places.documentFolder = folder;
    // Nothing loads until the rules for the new folder are in place.
    rulesReady = false;
    ++rulesVersion;
    CompileRules(source->places);
  }

  int PagesLoaded() const override { return loaded; }

 private:
  // Nothing is loaded before the rules that keep the page off the network
  // are in place; should they fail to compile, nothing is loaded at all.
  void CompileRules(const WebViewPlaces& places) {
    const std::string storePath = places.workFolder.empty() ? std::string() : places.workFolder + "/webview-rules";
    if (storePath.empty()) {
      return;
    }
    if (!store) {
      store.reset(webkit_user_content_filter_store_new(storePath.c_str()));
    }
    const std::string rules = PreviewContentRules(places);
    GBytes* bytes = g_bytes_new(rules.data(), rules.size());
    const std::string name = std::string(kRulesName) + std::to_string(rulesVersion);
    webkit_user_content_filter_store_save(store.get(), name.c_str(), bytes, cancel.get(), OnRulesSaved, this);
    g_bytes_unref(bytes);
  }

  static void OnRulesSaved(GObject* object, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    WebKitUserContentFilter* filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
    if (filter == nullptr) {
      const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      g_error_free(error);
      if (cancelled) {
        return;  // the view is gone
      }
      return;  // no page is ever shown: the preview stays blank rather than open
    }
    auto* self = static_cast<WebKitPageView*>(data);
    if (webkit_user_content_filter_get_identifier(filter) != std::string(kRulesName) + std::to_string(self->rulesVersion)) {
      webkit_user_content_filter_unref(filter);
      return;  // rules for a folder since left
    }
    webkit_user_content_manager_remove_all_filters(self->content.get());
    webkit_user_content_manager_add_filter(self->content.get(), filter);
    webkit_user_content_filter_unref(filter);
    self->rulesReady = true;
    if (!self->pageUri.empty()) {
      webkit_web_view_load_uri(self->view, self->pageUri.c_str());
    }
  }

  static gboolean OnDecidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<WebKitPageView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // What the view cannot show would become a download.
      if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !self->pageUri.empty() &&
        WithoutFragment(uri) == self->pageUri) {
      webkit_policy_decision_use(decision);  // the page itself, or a place within it
      return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    if (clicked && webkit_navigation_action_is_user_gesture(action)) {
      OpenOutside(uri);
    }
    return TRUE;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebKitPageView*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_FINISHED && uri != nullptr && WithoutFragment(uri) == self->pageUri) {
      ++self->loaded;
    }
  }

  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;  // no menu: nothing in it belongs in a preview
  }

  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
  GObjectPtr<WebKitUserContentFilterStore> store;
  GObjectPtr<GCancellable> cancel{g_cancellable_new()};
  WebKitWebView* view = nullptr;  // owned by its holder, in the window hierarchy
  PageSource* source = nullptr;   // owned by `context`
  std::string pageUri;
  bool rulesReady = false;
  int rulesVersion = 0;
  int loaded = 0;
};

WebPageView* MakeView(wxWindow* parent, const WebViewPlaces& places) { return new WebKitPageView(parent, places); }

const WebViewModuleTable kTable = {{kWebViewModuleVersion, sizeof(WebViewModuleTable)}, MakeView};

}  // namespace

extern "C" QUOREL_EXPORT const ModuleTableHeader* quorel_webview_module() { return &kTable.header; }
