// The desktop services on a freedesktop.org desktop, through GIO: the default
// handler of a file URI, the file manager's D-Bus interface, the XDG user
// folders and GLib's size wording. Nothing here shows a dialog or reports a
// failure; without a desktop every call simply does nothing.
#include "desktop/MvDesktop.h"

#include <cstdint>
#include <memory>
#include <string>

#include <gio/gio.h>


namespace {

// How long the file manager may take to answer ShowItems before we stop
// waiting. It only has to queue the request, so a healthy one answers at once.
constexpr gint kFileManagerTimeoutMs = 3000;
// A notification service answers at once; a missing one is known at once too.
constexpr gint kNotificationTimeoutMs = 2000;
// How long the desktop shows a notification: its own choice.
constexpr gint32 kNotificationDefaultExpiry = -1;

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GVariantDeleter {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

using GText = std::unique_ptr<gchar, GFreeDeleter>;
using GFilePtr = std::unique_ptr<GFile, GObjectDeleter>;
using GBusPtr = std::unique_ptr<GDBusConnection, GObjectDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

GFilePtr FileFor(const std::string& path)
{
    return GFilePtr(g_file_new_for_path(path.c_str()));
}

std::string UriOf(GFile* file)
{
    GText uri(g_file_get_uri(file));
    return uri ? std::string(uri.get()) : std::string();
}

// xdg-open knows desktops whose default handlers GIO does not read. It gets
// the URI as one argument, never through a shell, and is left to run on its
// own: without DO_NOT_REAP_CHILD GLib reaps it for us.
void SpawnXdgOpen(const std::string& uri)
{
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(uri.c_str()), nullptr};
    const GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                       G_SPAWN_STDERR_TO_DEV_NULL);
    GError* rawError = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &rawError)) {
        GErrorPtr error(rawError);
    }
}

void OpenUri(const std::string& uri)
{
    if (uri.empty()) {
        return;
    }
    GError* rawError = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &rawError)) {
        return;
    }
    GErrorPtr error(rawError);
    SpawnXdgOpen(uri);
}

GBusPtr SessionBus()
{
    GError* rawError = nullptr;
    GBusPtr bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &rawError));
    GErrorPtr error(rawError);
    return bus;
}

// Asks the file manager to show uri selected. False when nobody answered the
// request, so that the caller can fall back; a file manager that is merely
// slow has the request and will act on it, so a time-out counts as handled.
bool AskFileManagerToShow(const std::string& uri)
{
    GBusPtr bus = SessionBus();
    if (!bus) {
        return false;
    }
    GError* rawError = nullptr;
    const gchar* uris[] = {uri.c_str(), nullptr};
    GVariant* arguments = g_variant_new("(^ass)", uris, "");
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", arguments, nullptr, G_DBUS_CALL_FLAGS_NONE,
        kFileManagerTimeoutMs, nullptr, &rawError));
    if (reply) {
        return true;
    }
    GErrorPtr error(rawError);
    return error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
}

} // namespace

void OpenWithDesktop(const std::string& path)
{
    if (path.empty()) {
        return;
    }
    GFilePtr file = FileFor(path);
    OpenUri(UriOf(file.get()));
}

void RevealInFileManager(const std::string& path)
{
    if (path.empty()) {
        return;
    }
    GFilePtr file = FileFor(path);
    if (AskFileManagerToShow(UriOf(file.get()))) {
        return;
    }
    GFilePtr parent(g_file_get_parent(file.get()));
    OpenUri(UriOf(parent ? parent.get() : file.get()));
}

void NotifyDesktop(const wxString& summary, const wxString& body)
{
    GBusPtr bus = SessionBus();
    if (!bus) {
        return;
    }
    // Waited for, briefly: the window that asks may close, and the program
    // end, right after.
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("morvel"));
    GVariant* arguments =
        g_variant_new("(susssasa{sv}i)", "Morvel", 0u, "morvel", summary.utf8_str().data(), body.utf8_str().data(),
                      &actions, &hints, kNotificationDefaultExpiry);
    GError* rawError = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify", arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        kNotificationTimeoutMs, nullptr, &rawError));
    GErrorPtr error(rawError);
}

bool MoveToTrash(const std::string& path, wxString& reason)
{
    GFilePtr file = FileFor(path);
    GError* rawError = nullptr;
    if (g_file_trash(file.get(), nullptr, &rawError)) {
        return true;
    }
    GErrorPtr error(rawError);
    reason = wxString::FromUTF8(error ? error->message : "");
    return false;
}

std::string GetDocumentsDir()
{
    const std::string home = WithoutTrailingSlashes(g_get_home_dir());
    const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // xdg-user-dirs sets a folder it does not want to the home folder itself.
    if (documents != nullptr && documents[0] != '\0') {
        const std::string folder = WithoutTrailingSlashes(documents);
        if (folder != home) {
            return folder;
        }
    }
    return home == "/" ? std::string("/Documents") : home + "/Documents";
}

wxString GetAppVersion()
{
    return wxString::FromUTF8(MORVEL_VERSION);
}

wxString FormatByteCount(long long bytes)
{
    // GLib formats unsigned counts; a negative one keeps its sign in front.
    const bool negative = bytes < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    GText text(g_format_size(magnitude));
    const wxString formatted = wxString::FromUTF8(text.get());
    return negative ? wxString("-") + formatted : formatted;
}
