/* Morvel's entries in Nautilus's context menu: "用 Morvel 解压到此处" on
 * archives Morvel opens, when their folder can take the new folder, and
 * "用 Morvel 压缩…" on any selection of local files. Both run the installed
 * morvel, found on PATH as Nautilus's own launches are, with the paths as the
 * file system's bytes after "--" so that no name is taken for an option. */
#include <string.h>
#include <unistd.h>

#include <gio/gio.h>
#include <glib-object.h>
#include <nautilus-extension.h>

#include "morvel-archive-types.h"

#define MORVEL_TYPE_MENU_PROVIDER (morvel_menu_provider_get_type ())
G_DECLARE_FINAL_TYPE (MorvelMenuProvider, morvel_menu_provider, MORVEL, MENU_PROVIDER, GObject)

struct _MorvelMenuProvider {
    GObject parent_instance;
};

static void morvel_menu_provider_iface_init (NautilusMenuProviderInterface *iface);

G_DEFINE_DYNAMIC_TYPE_EXTENDED (MorvelMenuProvider, morvel_menu_provider, G_TYPE_OBJECT, 0,
                                G_IMPLEMENT_INTERFACE_DYNAMIC (NAUTILUS_TYPE_MENU_PROVIDER,
                                                               morvel_menu_provider_iface_init))

/* The local path of a file, or NULL for a location Morvel cannot open (a
 * remote share, the trash). */
static char *
local_path (NautilusFileInfo *file)
{
    g_autoptr (GFile) location = nautilus_file_info_get_location (file);
    return location != NULL ? g_file_get_path (location) : NULL;
}

static gboolean
is_archive (NautilusFileInfo *file)
{
    if (nautilus_file_info_is_directory (file))
        return FALSE;
    for (const char *const *type = morvel_archive_types; *type != NULL; ++type) {
        if (nautilus_file_info_is_mime_type (file, *type))
            return TRUE;
    }
    return FALSE;
}

/* The new folder is made beside the archive, so its folder must take it. */
static gboolean
folder_is_writable (NautilusFileInfo *file)
{
    g_autoptr (GFile) parent = nautilus_file_info_get_parent_location (file);
    if (parent == NULL)
        return FALSE;
    g_autofree char *path = g_file_get_path (parent);
    return path != NULL && access (path, W_OK | X_OK) == 0;
}

/* The paths of the selection, NULL when one of them is not local. */
static GPtrArray *
selection_paths (GList *files)
{
    GPtrArray *paths = g_ptr_array_new_with_free_func (g_free);
    for (GList *l = files; l != NULL; l = l->next) {
        char *path = local_path (NAUTILUS_FILE_INFO (l->data));
        if (path == NULL) {
            g_ptr_array_unref (paths);
            return NULL;
        }
        g_ptr_array_add (paths, path);
    }
    return paths;
}

static void
run_morvel (const char *option, GPtrArray *paths)
{
    g_autoptr (GPtrArray) argv = g_ptr_array_new ();
    g_ptr_array_add (argv, (gpointer) "morvel");
    if (option != NULL)
        g_ptr_array_add (argv, (gpointer) option);
    g_ptr_array_add (argv, (gpointer) "--");
    for (guint i = 0; i < paths->len; ++i)
        g_ptr_array_add (argv, g_ptr_array_index (paths, i));
    g_ptr_array_add (argv, NULL);

    g_autoptr (GError) error = NULL;
    if (!g_spawn_async (NULL, (char **) argv->pdata, NULL, G_SPAWN_SEARCH_PATH, NULL, NULL, NULL, &error))
        g_warning ("Morvel could not be started: %s", error->message);
}

static void
on_extract_here (NautilusMenuItem *item, gpointer user_data)
{
    (void) item;
    run_morvel (NULL, user_data);
}

static void
on_compress (NautilusMenuItem *item, gpointer user_data)
{
    (void) item;
    run_morvel ("--compress", user_data);
}

static void
release_paths (gpointer paths, GClosure *closure)
{
    (void) closure;
    g_ptr_array_unref (paths);
}

/* An item that runs handler on the paths, which it keeps for as long as it
 * lives. */
static NautilusMenuItem *
make_item (const char *name, const char *label, const char *tip, GCallback handler, GPtrArray *paths)
{
    NautilusMenuItem *item = nautilus_menu_item_new (name, label, tip, "morvel");
    g_signal_connect_data (item, "activate", handler, g_ptr_array_ref (paths), release_paths, 0);
    return item;
}

static gboolean
all_extractable (GList *files)
{
    for (GList *l = files; l != NULL; l = l->next) {
        NautilusFileInfo *file = NAUTILUS_FILE_INFO (l->data);
        if (!is_archive (file) || !folder_is_writable (file))
            return FALSE;
    }
    return TRUE;
}

static GList *
morvel_menu_provider_get_file_items (NautilusMenuProvider *provider, GList *files)
{
    (void) provider;
    if (files == NULL)
        return NULL;
    g_autoptr (GPtrArray) paths = selection_paths (files);
    if (paths == NULL)
        return NULL;

    GList *items = NULL;
    if (all_extractable (files)) {
        items = g_list_append (items, make_item ("Morvel::ExtractHere", "用 Morvel 解压到此处",
                                                 "把每个压缩文件解压到它旁边的新文件夹中",
                                                 G_CALLBACK (on_extract_here), paths));
    }
    items = g_list_append (items, make_item ("Morvel::Compress", "用 Morvel 压缩…",
                                             "把选中的文件和文件夹做成压缩文件", G_CALLBACK (on_compress), paths));
    return items;
}

static void
morvel_menu_provider_iface_init (NautilusMenuProviderInterface *iface)
{
    iface->get_file_items = morvel_menu_provider_get_file_items;
}

static void
morvel_menu_provider_init (MorvelMenuProvider *self)
{
    (void) self;
}

static void
morvel_menu_provider_class_init (MorvelMenuProviderClass *klass)
{
    (void) klass;
}

static void
morvel_menu_provider_class_finalize (MorvelMenuProviderClass *klass)
{
    (void) klass;
}

static GType provider_types[1];

G_MODULE_EXPORT void
nautilus_module_initialize (GTypeModule *module)
{
    morvel_menu_provider_register_type (module);
    provider_types[0] = MORVEL_TYPE_MENU_PROVIDER;
}

G_MODULE_EXPORT void
nautilus_module_shutdown (void)
{
}

G_MODULE_EXPORT void
nautilus_module_list_types (const GType **types, int *num_types)
{
    *types = provider_types;
    *num_types = G_N_ELEMENTS (provider_types);
}
