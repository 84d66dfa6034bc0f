// A helper process for the desktop-service tests: each run calls one service in
// a fresh process, so that GLib reads the environment the test set up for it
// (GLib caches the home, config and user folders for the life of a process).
//
//   probe documents                       prints GetDocumentsDir()
//   probe open PATH                       OpenWithDesktop(PATH)
//   probe reveal PATH                     RevealInFileManager(PATH)
//   probe reveal-with-file-manager PATH RECORD
//        owns org.freedesktop.FileManager1 on the session bus, calls
//        RevealInFileManager(PATH) and writes the URIs ShowItems received
//   probe record RECORD ARG...            writes the arguments, one a line
//   probe content-type FILE               prints the file's content type
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

#include "desktop/MvDesktop.h"

namespace {

void WriteLines(const std::string& file, const std::vector<std::string>& lines)
{
    // Written next to the target and renamed, so a reader never sees half of it.
    const std::string partial = file + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        for (const std::string& line : lines) {
            out << line << '\n';
        }
    }
    std::rename(partial.c_str(), file.c_str());
}

// A file manager as far as D-Bus can tell: it answers ShowItems on its own
// connection and remembers the URIs it was given.
class FakeFileManager {
public:
    bool Start()
    {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (address == nullptr) {
            std::fprintf(stderr, "no session bus: %s\n", error->message);
            g_error_free(error);
            return false;
        }
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        m_connection = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
        g_free(address);
        if (m_connection == nullptr) {
            std::fprintf(stderr, "cannot connect: %s\n", error->message);
            g_error_free(error);
            return false;
        }
        // Method calls are dispatched in the context current at registration.
        g_main_context_push_thread_default(m_context);
        const bool registered = Register();
        g_main_context_pop_thread_default(m_context);
        if (!registered || !OwnName()) {
            return false;
        }
        m_thread = std::thread([this] { g_main_loop_run(m_loop); });
        return true;
    }

    // Waits until ShowItems arrived or the time is up, then stops the service.
    std::vector<std::string> Finish(std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_called.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        g_main_loop_quit(m_loop);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_uris;
    }

    ~FakeFileManager()
    {
        if (m_connection != nullptr) {
            g_object_unref(m_connection);
        }
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }

private:
    bool Register()
    {
        static const char kInterface[] =
            "<node><interface name='org.freedesktop.FileManager1'>"
            "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
            "<arg type='s' name='startupId' direction='in'/></method>"
            "</interface></node>";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        static const GDBusInterfaceVTable kVTable = {&FakeFileManager::OnMethodCall, nullptr, nullptr, {}};
        const guint id =
            g_dbus_connection_register_object(m_connection, "/org/freedesktop/FileManager1",
                                              info->interfaces[0], &kVTable, this, nullptr, nullptr);
        g_dbus_node_info_unref(info);
        return id != 0;
    }

    bool OwnName()
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply == nullptr) {
            std::fprintf(stderr, "RequestName: %s\n", error->message);
            g_error_free(error);
            return false;
        }
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        return answer == 1; // primary owner
    }

    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* manager = static_cast<FakeFileManager*>(self);
        if (std::strcmp(method, "ShowItems") == 0) {
            GVariantIter* uris = nullptr;
            const gchar* startupId = nullptr;
            g_variant_get(parameters, "(as&s)", &uris, &startupId);
            const gchar* uri = nullptr;
            std::lock_guard<std::mutex> lock(manager->m_mutex);
            while (g_variant_iter_next(uris, "&s", &uri)) {
                manager->m_uris.push_back(uri);
            }
            g_variant_iter_free(uris);
            manager->m_called.store(true);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GMainContext* m_context = g_main_context_new();
    GMainLoop* m_loop = g_main_loop_new(m_context, FALSE);
    GDBusConnection* m_connection = nullptr;
    std::thread m_thread;
    std::mutex m_mutex; // guards m_uris between the service thread and Finish
    std::vector<std::string> m_uris;
    std::atomic<bool> m_called{false}; // set by the service thread once ShowItems arrived
};

int RevealWithFileManager(const char* path, const std::string& record)
{
    FakeFileManager manager;
    if (!manager.Start()) {
        return 2;
    }
    RevealInFileManager(path);
    WriteLines(record, manager.Finish(std::chrono::seconds(20)));
    return 0;
}

int ContentType(const char* path)
{
    GFile* file = g_file_new_for_path(path);
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                        nullptr, nullptr);
    g_object_unref(file);
    if (info == nullptr) {
        return 2;
    }
    std::printf("%s\n", g_file_info_get_content_type(info));
    g_object_unref(info);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "documents" && argc == 2) {
        std::printf("%s\n", GetDocumentsDir().c_str());
        return 0;
    }
    if (mode == "open" && argc == 3) {
        OpenWithDesktop(argv[2]);
        return 0;
    }
    if (mode == "reveal" && argc == 3) {
        RevealInFileManager(argv[2]);
        return 0;
    }
    if (mode == "reveal-with-file-manager" && argc == 4) {
        return RevealWithFileManager(argv[2], argv[3]);
    }
    if (mode == "record" && argc >= 3) {
        WriteLines(argv[2], std::vector<std::string>(argv + 3, argv + argc));
        return 0;
    }
    if (mode == "trash" && argc == 3) {
        wxString reason;
        if (MoveToTrash(argv[2], reason)) {
            return 0;
        }
        std::printf("%s\n", reason.utf8_str().data());
        return 1;
    }
    if (mode == "content-type" && argc == 3) {
        return ContentType(argv[2]);
    }
    std::fprintf(stderr, "usage: see the comment at the top of MvDesktopProbe.cpp\n");
    return 64;
}
