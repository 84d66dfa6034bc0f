/* A small stand-in for Nautilus: loads an extension module the way Nautilus
 * does (a GTypeModule whose load runs nautilus_module_initialize), hands its
 * menu providers file infos for the paths given, prints the items offered
 * ("name<TAB>label" per line) and may activate one of them.
 *
 *   nautilus_host MODULE [--activate NAME] PATH...
 *
 * The file infos are this host's own: a location, its content type (as
 * Nautilus takes it, from GIO) and whether it is a folder. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <gio/gio.h>
#include <glib-object.h>
#include <nautilus-extension.h>

/* --- a file info over a local path --- */

#define HOST_TYPE_FILE_INFO (host_file_info_get_type ())
/* Declares HostFileInfo as a final GObject with the HOST_FILE_INFO cast used below. */
G_DECLARE_FINAL_TYPE (HostFileInfo, host_file_info, HOST, FILE_INFO, GObject)

struct _HostFileInfo {
    GObject parent_instance;
    /* location and content_type are owned by the info and released in finalize. */
    GFile *location;
    char *content_type;
    gboolean directory;
};

/* Declared ahead because the type definition below refers to it. */
static void host_file_info_iface_init (NautilusFileInfoInterface *iface);

/* Registers the type and attaches the NautilusFileInfo interface, whose slots
   host_file_info_iface_init fills. */
G_DEFINE_TYPE_WITH_CODE (HostFileInfo, host_file_info, G_TYPE_OBJECT,
                         G_IMPLEMENT_INTERFACE (NAUTILUS_TYPE_FILE_INFO, host_file_info_iface_init))

static void
host_file_info_finalize (GObject *object)
{
    /* Drops the owned location and string, then chains up so GObject frees the instance. */
    HostFileInfo *self = HOST_FILE_INFO (object);
    g_clear_object (&self->location);
    g_free (self->content_type);
    G_OBJECT_CLASS (host_file_info_parent_class)->finalize (object);
}

static void
host_file_info_class_init (HostFileInfoClass *klass)
{
    G_OBJECT_CLASS (klass)->finalize = host_file_info_finalize;
}

static void
host_file_info_init (HostFileInfo *self)
{
    (void) self;
}

static GFile *
host_get_location (NautilusFileInfo *info)
{
    /* Returns a new reference, so the caller's unref leaves the info's own location alive. */
    return g_object_ref (HOST_FILE_INFO (info)->location);
}

static GFile *
host_get_parent_location (NautilusFileInfo *info)
{
    /* g_file_get_parent returns NULL for a root, which is passed on unchanged. */
    return g_file_get_parent (HOST_FILE_INFO (info)->location);
}

static char *
host_get_uri (NautilusFileInfo *info)
{
    return g_file_get_uri (HOST_FILE_INFO (info)->location);
}

static char *
host_get_name (NautilusFileInfo *info)
{
    return g_file_get_basename (HOST_FILE_INFO (info)->location);
}

static char *
host_get_mime_type (NautilusFileInfo *info)
{
    /* Returns a copy the caller frees. */
    return g_strdup (HOST_FILE_INFO (info)->content_type);
}

/* As Nautilus answers it: the type itself or any type it is a kind of. */
static gboolean
host_is_mime_type (NautilusFileInfo *info, const char *mime_type)
{
    /* g_content_type_is_a also answers TRUE for a type that is a kind of mime_type, not only for
       equal types. */
    return g_content_type_is_a (HOST_FILE_INFO (info)->content_type, mime_type);
}

static gboolean
host_is_directory (NautilusFileInfo *info)
{
    return HOST_FILE_INFO (info)->directory;
}

static GFileType
host_get_file_type (NautilusFileInfo *info)
{
    /* Only two kinds are reported: anything not a folder counts as a regular file. */
    return HOST_FILE_INFO (info)->directory ? G_FILE_TYPE_DIRECTORY : G_FILE_TYPE_REGULAR;
}

static gboolean
host_is_gone (NautilusFileInfo *info)
{
    (void) info;
    /* The host's files never vanish while it runs. */
    return FALSE;
}

static void
host_file_info_iface_init (NautilusFileInfoInterface *iface)
{
    iface->is_gone = host_is_gone;
    iface->get_location = host_get_location;
    iface->get_parent_location = host_get_parent_location;
    iface->get_uri = host_get_uri;
    iface->get_name = host_get_name;
    iface->get_mime_type = host_get_mime_type;
    iface->is_mime_type = host_is_mime_type;
    iface->is_directory = host_is_directory;
    iface->get_file_type = host_get_file_type;
}

static NautilusFileInfo *
host_file_info_new (const char *path)
{
    /* A missing or unreadable path makes the query return NULL: the info then says
       application/octet-stream and not a folder, while the location still points at the path.
       g_autoptr releases the queried info on return. */
    HostFileInfo *self = g_object_new (HOST_TYPE_FILE_INFO, NULL);
    /* Accepts a path relative to the working directory, an absolute path or a URI. */
    self->location = g_file_new_for_commandline_arg (path);
    g_autoptr (GFileInfo) info = g_file_query_info (self->location, "standard::content-type,standard::type",
                                                    G_FILE_QUERY_INFO_NONE, NULL, NULL);
    self->content_type = g_strdup (info != NULL ? g_file_info_get_content_type (info) : "application/octet-stream");
    self->directory = info != NULL && g_file_info_get_file_type (info) == G_FILE_TYPE_DIRECTORY;
    return NAUTILUS_FILE_INFO (self);
}

/* --- the module, loaded as Nautilus loads it --- */

typedef void (*InitializeFunction) (GTypeModule *module);
/* The module fills in a pointer to its own array of types and their count. */
typedef void (*ListTypesFunction) (const GType **types, int *num_types);

#define HOST_TYPE_MODULE (host_module_get_type ())
G_DECLARE_FINAL_TYPE (HostModule, host_module, HOST, MODULE, GTypeModule)

struct _HostModule {
    GTypeModule parent_instance;
    /* path is borrowed from argv and never freed; handle stays open for the life of the process. */
    char *path;
    void *handle;
    ListTypesFunction list_types;
};

G_DEFINE_TYPE (HostModule, host_module, G_TYPE_TYPE_MODULE)

static gboolean
host_module_load (GTypeModule *module)
{
    HostModule *self = HOST_MODULE (module);
    self->handle = dlopen (self->path, RTLD_NOW | RTLD_LOCAL);
    if (self->handle == NULL) {
        fprintf (stderr, "nautilus_host: %s\n", dlerror ());
        return FALSE;
    }
    InitializeFunction initialize = (InitializeFunction) dlsym (self->handle, "nautilus_module_initialize");
    self->list_types = (ListTypesFunction) dlsym (self->handle, "nautilus_module_list_types");
    if (initialize == NULL || self->list_types == NULL || dlsym (self->handle, "nautilus_module_shutdown") == NULL) {
        fprintf (stderr, "nautilus_host: not a Nautilus extension\n");
        return FALSE;
    }
    initialize (module);
    return TRUE;
}

/* Does nothing, so the library stays loaded until the process exits. */
static void
host_module_unload (GTypeModule *module)
{
    (void) module;
}

static void
host_module_class_init (HostModuleClass *klass)
{
    G_TYPE_MODULE_CLASS (klass)->load = host_module_load;
    G_TYPE_MODULE_CLASS (klass)->unload = host_module_unload;
}

static void
host_module_init (HostModule *self)
{
    (void) self;
}

/* Exits 2 on a usage error, 1 when the module cannot be loaded or the named item is not offered, 0
   otherwise. */
int
main (int argc, char **argv)
{
    /* Needs the module and at least one more argument; "--activate NAME" with no paths gives the
       providers an empty list. */
    if (argc < 3) {
        fprintf (stderr, "usage: nautilus_host MODULE [--activate NAME] PATH...\n");
        return 2;
    }
    int next = 2;
    const char *activate = NULL;
    /* "--activate" taken only when a name follows; as the last argument it is treated as a path. */
    if (strcmp (argv[next], "--activate") == 0 && next + 1 < argc) {
        activate = argv[next + 1];
        next += 2;
    }

    HostModule *module = g_object_new (HOST_TYPE_MODULE, NULL);
    /* The path must be set before g_type_module_use, which triggers the load. */
    module->path = argv[1];
    if (!g_type_module_use (G_TYPE_MODULE (module)))
        return 1;
    const GType *types = NULL;
    int count = 0;
    module->list_types (&types, &count);

    GList *files = NULL;
    /* Appending keeps the files in argument order; the list holds each info's only reference. */
    for (int i = next; i < argc; ++i)
        files = g_list_append (files, host_file_info_new (argv[i]));

    int activated = 0;
    /* Each listed type is instantiated; types that are not menu providers are dropped at once. */
    for (int t = 0; t < count; ++t) {
        GObject *provider = g_object_new (types[t], NULL);
        if (!NAUTILUS_IS_MENU_PROVIDER (provider)) {
            g_object_unref (provider);
            continue;
        }
        GList *items = nautilus_menu_provider_get_file_items (NAUTILUS_MENU_PROVIDER (provider), files);
        for (GList *l = items; l != NULL; l = l->next) {
            g_autofree char *name = NULL;
            g_autofree char *label = NULL;
            /* g_object_get returns copies, which g_autofree releases at the end of each pass. */
            g_object_get (l->data, "name", &name, "label", &label, NULL);
            printf ("%s\t%s\n", name, label);
            /* Every item with a matching name is activated, across all providers. */
            if (activate != NULL && strcmp (activate, name) == 0) {
                nautilus_menu_item_activate (l->data);
                activated = 1;
            }
        }
        g_list_free_full (items, g_object_unref);
        g_object_unref (provider);
    }
    /* The files are released only after every provider has seen them. */
    g_list_free_full (files, g_object_unref);
    if (activate != NULL && !activated) {
        fprintf (stderr, "nautilus_host: no item %s\n", activate);
        return 1;
    }
    return 0;
}
