/* glimrabeauty: a GStreamer video filter that retouches the faces of NV12 and NV21 frames
 * with libzelto_cpu_beauty_preview, tracking the faces from frame to frame itself
 * (dlib's detector every few frames, landmarks on every frame, smoothed). Frames go out in
 * the format they came in, retouched in place when the buffer is writable.
 *
 *   gst-launch-1.0 filesrc location=in.avi ! decodebin ! videoconvert ! \
 *       video/x-raw,format=NV12 ! glimrabeauty soften=80 ! videoconvert ! autovideosink
 */
#include <stdio.h>
#include <unistd.h>

#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include "glimra_engine.h"

#define GST_TYPE_GLIMRA_BEAUTY (gst_glimra_beauty_get_type())
/* Declares the typedefs and the checked cast GST_GLIMRA_BEAUTY(). The macro expects the instance
   struct to be called _GstGlimraBeauty and to begin with its parent. */
G_DECLARE_FINAL_TYPE(GstGlimraBeauty, gst_glimra_beauty, GST, GLIMRA_BEAUTY, GstVideoFilter)

GST_DEBUG_CATEGORY_STATIC(glimra_beauty_debug);
/* The GST_LOG_OBJECT and GST_ELEMENT_ERROR calls below log to this category by default. */
#define GST_CAT_DEFAULT glimra_beauty_debug

/* Properties may be set from any thread while frames flow. The streaming side therefore copies
   what it needs under the object lock and calls the engine with the lock released, so a slow frame
   does not block a property access. */
struct _GstGlimraBeauty {
    GstVideoFilter parent;
    /* Properties, under the object lock. */
    GlimraSettings settings;
    /* Raised by set_property() and set_info(), lowered by transform_frame_ip() when it takes its
       copy of the settings. */
    gboolean settingsChanged;
    /* Owned copy; NULL means that set_info() picks the default directory. */
    gchar *modelDir;
    gchar *landmarkModel;
    /* This switch, realtime and the two paths are read in set_info() alone, so a change made while
       frames flow waits for the next engine. */
    gboolean detectInBackground;
    gboolean realtime;
    /* Streaming thread only. */
    GlimraEngine *engine;
};

/* PROP_0 takes up id 0, which GObject does not allow for a property. */
enum { PROP_0, PROP_SOFTEN, PROP_DESPOT, PROP_UNDER_EYE, PROP_COLOR, PROP_WHITE, PROP_COLOR_REGION, PROP_WHITE_REGION, PROP_MODEL_DIR,
       PROP_LANDMARKS, PROP_DETECT_IN_BACKGROUND, PROP_REALTIME,
       PROP_FACE_SLIM, PROP_EYE_ENLARGE, PROP_NOSE_SLIM, PROP_CHIN,
       PROP_LIP_COLOR, PROP_LIP, PROP_BLUSH_COLOR, PROP_BLUSH, PROP_TEETH };

#define CAPS_TEXT GST_VIDEO_CAPS_MAKE("{ NV12, NV21 }")

/* Ties in gst_glimra_beauty_class_init() and gst_glimra_beauty_init() by name, and defines the
   parent class pointer that finalize() uses. */
G_DEFINE_TYPE(GstGlimraBeauty, gst_glimra_beauty, GST_TYPE_VIDEO_FILTER)

/* The installed models when they are there, else the source tree's. */
static const gchar *default_model_dir(void)
{
    /* One readable file stands for the whole directory. Both results are string literals, so the
       caller copies them before it frees anything. */
    if (access(GLIMRA_INSTALLED_MODEL_DIR "/RondoConfig.json", R_OK) == 0) return GLIMRA_INSTALLED_MODEL_DIR;
    return GLIMRA_SOURCE_MODEL_DIR;
}

/* Registers the enum on first use and returns the same type afterwards. The nicknames, such as
   "skin", are what a pipeline description can write instead of the number. */
static GType fuse_region_type(void)
{
    static GType type = 0;
    /* Static because GObject keeps a pointer to this table rather than a copy; the all-null entry
       ends it. */
    static const GEnumValue values[] = {
        {0, "The whole frame", "fullscale"},
        {1, "Everywhere but the host's body mask", "exceptbody"},
        {2, "Everywhere but the skin", "exceptskin"},
        {3, "Inside the host's body mask", "body"},
        {4, "On the skin", "skin"},
        {0, NULL, NULL}};
    /* One thread gets through to register the type while others wait for the leave call. A type
       name can be registered only once per process. */
    if (g_once_init_enter(&type)) {
        GType made = g_enum_register_static("GstGlimraFuseRegion", values);
        g_once_init_leave(&type, made);
    }
    return type;
}

/* Maps a property id to its field in settings, or NULL for the paths and switches. Both property
   functions go through it, so a new numeric setting needs a case here and no branch of its own.
   The pointer leads into shared state: use it only while holding the object lock. */
static gint *setting_of(GstGlimraBeauty *self, guint id)
{
    switch (id) {
    case PROP_SOFTEN: return &self->settings.soften;
    case PROP_DESPOT: return &self->settings.despot;
    case PROP_UNDER_EYE: return &self->settings.underEye;
    case PROP_COLOR: return &self->settings.color;
    case PROP_WHITE: return &self->settings.white;
    case PROP_COLOR_REGION: return &self->settings.colorRegion;
    case PROP_WHITE_REGION: return &self->settings.whiteRegion;
    case PROP_FACE_SLIM: return &self->settings.faceSlim;
    case PROP_EYE_ENLARGE: return &self->settings.eyeEnlarge;
    case PROP_NOSE_SLIM: return &self->settings.noseSlim;
    case PROP_CHIN: return &self->settings.chin;
    case PROP_LIP_COLOR: return &self->settings.lipColor;
    case PROP_LIP: return &self->settings.lip;
    case PROP_BLUSH_COLOR: return &self->settings.blushColor;
    case PROP_BLUSH: return &self->settings.blush;
    case PROP_TEETH: return &self->settings.teeth;
    default: return NULL;
    }
}

/* Stores the value and does not call the engine, which belongs to the streaming thread. A numeric
   setting reaches the library with the next frame, through settingsChanged. */
static void set_property(GObject *object, guint id, const GValue *value, GParamSpec *pspec)
{
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(object);
    GST_OBJECT_LOCK(self);
    gint *setting = setting_of(self, id);
    if (setting != NULL) {
        *setting = G_VALUE_HOLDS_ENUM(value) ? g_value_get_enum(value) : g_value_get_int(value);
        self->settingsChanged = TRUE;
    } else if (id == PROP_MODEL_DIR) {
        /* The old string can go at once, because set_info() works on its own copies. Setting NULL
           brings the default directory back. */
        g_free(self->modelDir);
        self->modelDir = g_value_dup_string(value);
    } else if (id == PROP_LANDMARKS) {
        g_free(self->landmarkModel);
        self->landmarkModel = g_value_dup_string(value);
    } else if (id == PROP_DETECT_IN_BACKGROUND) {
        self->detectInBackground = g_value_get_boolean(value);
    } else if (id == PROP_REALTIME) {
        self->realtime = g_value_get_boolean(value);
    } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
    GST_OBJECT_UNLOCK(self);
}

static void get_property(GObject *object, guint id, GValue *value, GParamSpec *pspec)
{
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(object);
    GST_OBJECT_LOCK(self);
    gint *setting = setting_of(self, id);
    /* Regions are enums to GObject but plain integers in settings, so the type of the GValue
       decides which setter fits. */
    if (setting != NULL && G_VALUE_HOLDS_ENUM(value)) g_value_set_enum(value, *setting);
    else if (setting != NULL) g_value_set_int(value, *setting);
    else if (id == PROP_MODEL_DIR) g_value_set_string(value, self->modelDir);
    else if (id == PROP_LANDMARKS) g_value_set_string(value, self->landmarkModel);
    else if (id == PROP_DETECT_IN_BACKGROUND) g_value_set_boolean(value, self->detectInBackground);
    else if (id == PROP_REALTIME) g_value_set_boolean(value, self->realtime);
    else G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    GST_OBJECT_UNLOCK(self);
}

/* Called when caps are agreed, and again if they change in mid-stream. An engine is bound to one
   size, stride and format, so the old one is dropped and a new one built with the properties as
   they stand now. */
static gboolean set_info(GstVideoFilter *filter, GstCaps *in, GstVideoInfo *inInfo, GstCaps *out, GstVideoInfo *outInfo)
{
    (void)in;
    (void)out;
    (void)outInfo;
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(filter);
    glimra_engine_free(self->engine);
    /* Cleared at once so that no path is left holding the freed engine. */
    self->engine = NULL;
    /* The pad templates admit two formats, so whatever is not NV21 is NV12. */
    const int format = GST_VIDEO_INFO_FORMAT(inInfo) == GST_VIDEO_FORMAT_NV21 ? 18 : 17;
    /* A rate of 0/1 marks a variable or unknown frame rate, and 1/30 s is assumed then. The cast
       keeps the division from being an integer one: 25/1 gives 0.04, where 1 / 25 in integers
       would give 0. */
    const double frameSeconds = GST_VIDEO_INFO_FPS_N(inInfo) > 0
                                    ? (double)GST_VIDEO_INFO_FPS_D(inInfo) / GST_VIDEO_INFO_FPS_N(inInfo)
                                    : 1.0 / 30;
    GST_OBJECT_LOCK(self);
    /* Copied under the lock because set_property() may free the originals while the models are
       loading. */
    gchar *models = g_strdup(self->modelDir != NULL ? self->modelDir : default_model_dir());
    gchar *landmarks = g_strdup(self->landmarkModel);
    const gboolean background = self->detectInBackground;
    const gboolean realtime = self->realtime;
    /* A new engine has been given no settings yet, so the next frame must send them all even if no
       property was touched. */
    self->settingsChanged = TRUE;
    GST_OBJECT_UNLOCK(self);
    char error[512] = "";
    /* Runs without the object lock, as loading models can take a while and property access should
       not wait for it. */
    self->engine = glimra_engine_new(GST_VIDEO_INFO_WIDTH(inInfo), GST_VIDEO_INFO_HEIGHT(inInfo),
                                     GST_VIDEO_INFO_PLANE_STRIDE(inInfo, 0), format, models, landmarks, frameSeconds,
                                     background, realtime, error, sizeof error);
    g_free(models);
    g_free(landmarks);
    if (self->engine == NULL) {
        /* Posts the engine's reason on the bus as debug detail; returning FALSE then refuses the
           caps. */
        GST_ELEMENT_ERROR(self, LIBRARY, INIT, ("glimrabeauty cannot start"), ("%s", error));
        return FALSE;
    }
    return TRUE;
}

/* Sends changed settings first and then has the engine retouch the mapped planes directly, so the
   frame leaves in the same buffer memory it was mapped from. */
static GstFlowReturn transform_frame_ip(GstVideoFilter *filter, GstVideoFrame *frame)
{
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(filter);
    GST_OBJECT_LOCK(self);
    /* Flag and settings are taken in one locked step. A property set just after the unlock raises
       the flag again and goes out with the next frame instead of being lost. */
    const gboolean changed = self->settingsChanged;
    const GlimraSettings settings = self->settings;
    self->settingsChanged = FALSE;
    GST_OBJECT_UNLOCK(self);
    if (changed && glimra_engine_set(self->engine, &settings) != 0) {
        GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("the library refused a setting"), (NULL));
        return GST_FLOW_ERROR;
    }
    /* Durations are in nanoseconds: 40000000 becomes 0.04 s. A buffer without a duration passes 0. */
    const GstClockTime duration = GST_BUFFER_DURATION(frame->buffer);
    const double seconds = GST_CLOCK_TIME_IS_VALID(duration) ? (double)duration / GST_SECOND : 0;
    /* Plane 0 is luma and plane 1 the interleaved chroma. The strides come from the mapped frame,
       since a buffer may carry its own layout. */
    const int faces = glimra_engine_process(self->engine, GST_VIDEO_FRAME_PLANE_DATA(frame, 0),
                                            GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), GST_VIDEO_FRAME_PLANE_DATA(frame, 1),
                                            GST_VIDEO_FRAME_PLANE_STRIDE(frame, 1), seconds);
    /* Zero is a normal result, a frame without faces; only a negative count ends the stream. */
    if (faces < 0) {
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("the library refused a frame"), (NULL));
        return GST_FLOW_ERROR;
    }
    GST_LOG_OBJECT(self, "%d faces retouched", faces);
    return GST_FLOW_OK;
}

/* Runs when the element leaves its streaming states. Properties are kept, and set_info() builds a
   new engine once caps are agreed again. */
static gboolean stop(GstBaseTransform *transform)
{
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(transform);
    glimra_engine_free(self->engine);
    self->engine = NULL;
    return TRUE;
}

/* Runs when the last reference goes. The engine is usually NULL by now, after stop(), and the free
   function accepts that. */
static void finalize(GObject *object)
{
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(object);
    glimra_engine_free(self->engine);
    g_free(self->modelDir);
    g_free(self->landmarkModel);
    /* Chained last, because the parent's finalize ends the life of the object. */
    G_OBJECT_CLASS(gst_glimra_beauty_parent_class)->finalize(object);
}

/* The name doubles as the nickname. G_PARAM_STATIC_STRINGS makes GLib keep the pointers, so
   callers have to pass strings that last, such as literals. GObject checks values against the
   range before set_property() sees them. */
static void install_level(GObjectClass *objects, guint id, const char *name, const char *blurb, gint fallback)
{
    g_object_class_install_property(objects, id,
                                    g_param_spec_int(name, name, blurb, 0, 100, fallback,
                                                     G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
}

static void install_colour(GObjectClass *objects, guint id, const char *name, const char *blurb, gint fallback)
{
    g_object_class_install_property(objects, id,
                                    g_param_spec_int(name, name, blurb, 0, 0xFFFFFF, fallback,
                                                     G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
}

/* The default of 0 is "fullscale", which also matches the zeroed fields set in
   gst_glimra_beauty_init(). */
static void install_region(GObjectClass *objects, guint id, const char *name, const char *blurb)
{
    g_object_class_install_property(objects, id,
                                    g_param_spec_enum(name, name, blurb, fuse_region_type(), 0,
                                                      G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
}

static void gst_glimra_beauty_class_init(GstGlimraBeautyClass *klass)
{
    GObjectClass *objects = G_OBJECT_CLASS(klass);
    GstElementClass *elements = GST_ELEMENT_CLASS(klass);
    objects->set_property = set_property;
    objects->get_property = get_property;
    objects->finalize = finalize;
    /* The defaults given here are only advertised: without G_PARAM_CONSTRUCT, GObject does not
       apply them. Change one and gst_glimra_beauty_init() has to change with it. */
    install_level(objects, PROP_SOFTEN, "soften", "Skin soften level", 70);
    install_level(objects, PROP_DESPOT, "despot", "Spot removal level", 0);
    install_level(objects, PROP_UNDER_EYE, "under-eye", "Under-eye lightening level", 0);
    install_level(objects, PROP_COLOR, "color", "Skin colour level (50 leaves the colour alone)", 50);
    install_level(objects, PROP_WHITE, "white", "Skin whitening level", 0);
    install_region(objects, PROP_COLOR_REGION, "color-region", "Where the skin colour table acts");
    install_region(objects, PROP_WHITE_REGION, "white-region", "Where the skin white table acts");
    install_level(objects, PROP_FACE_SLIM, "face-slim", "Face slim level: cheeks and jaw drawn in", 0);
    install_level(objects, PROP_EYE_ENLARGE, "eye-enlarge", "Eye enlarge level", 0);
    install_level(objects, PROP_NOSE_SLIM, "nose-slim", "Nose slim level: the nose's wings drawn in", 0);
    /* Installed by hand because its range is signed, unlike the 0 to 100 of install_level(). */
    g_object_class_install_property(objects, PROP_CHIN,
                                    g_param_spec_int("chin", "chin", "Chin: -100 shorter to 100 longer", -100, 100, 0,
                                                     G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    install_colour(objects, PROP_LIP_COLOR, "lip-color", "Lip colour, 0xRRGGBB", 0xB4283C);
    install_level(objects, PROP_LIP, "lip", "Lip colour opacity (0: none)", 0);
    install_colour(objects, PROP_BLUSH_COLOR, "blush-color", "Blush colour, 0xRRGGBB", 0xE8707A);
    install_level(objects, PROP_BLUSH, "blush", "Blush level (0: none)", 0);
    install_level(objects, PROP_TEETH, "teeth", "Teeth whitening level (0: none)", 0);
    /* The advertised default is NULL, and reading the property gives NULL until it is set; the
       directory actually used is chosen in set_info(). */
    g_object_class_install_property(
        objects, PROP_MODEL_DIR,
        g_param_spec_string("model-dir", "model-dir",
                            "Directory of RondoConfig.json and the networks (default: the installed models, else "
                            "the source tree's: " GLIMRA_SOURCE_MODEL_DIR ")",
                            NULL, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(
        objects, PROP_LANDMARKS,
        g_param_spec_string("landmarks", "landmarks", "dlib's 68-point landmark model", GLIMRA_LANDMARK_MODEL,
                            G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(
        objects, PROP_DETECT_IN_BACKGROUND,
        g_param_spec_boolean("detect-in-background", "detect-in-background",
                             "Run the face detector on a thread of its own, so that no frame waits for it (its "
                             "faces arrive a few frames later); off: in line, every few frames, the same output "
                             "on every run",
                             TRUE, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(
        objects, PROP_REALTIME,
        g_param_spec_boolean("realtime", "realtime",
                             "Let the library give the streaming thread and its worker the real-time policy at "
                             "the highest priority and pin them to processors 4 to 7, as a phone's camera does "
                             "(needs the rights to); off: their scheduling stays the pipeline's",
                             FALSE, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    gst_element_class_set_static_metadata(elements, "Face retouch", "Filter/Effect/Video",
                                          "Retouches the tracked faces of NV12 and NV21 frames",
                                          "zelto_cpu_beauty_preview");
    GstCaps *caps = gst_caps_from_string(CAPS_TEXT);
    /* GstBaseTransform finds its templates by the names "sink" and "src". Each template holds its
       own reference to the caps, so the one from gst_caps_from_string() is dropped after both are
       made. */
    gst_element_class_add_pad_template(elements, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(elements, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
    GST_VIDEO_FILTER_CLASS(klass)->set_info = set_info;
    /* Only the in-place hook is filled in; there is no transform_frame for a separate output
       picture. */
    GST_VIDEO_FILTER_CLASS(klass)->transform_frame_ip = transform_frame_ip;
    GST_BASE_TRANSFORM_CLASS(klass)->stop = stop;
    /* Tells the documentation tools that this enum belongs to the plugin's public interface. */
    gst_type_mark_as_plugin_api(fuse_region_type(), 0);
}

static void gst_glimra_beauty_init(GstGlimraBeauty *self)
{
    /* Fields not named become 0: no spot removal, no reshaping, lip and blush colours set but at
       level 0, regions "fullscale". GObject zero-fills the instance, which covers modelDir, engine
       and realtime. */
    self->settings = (GlimraSettings){.soften = 70, .color = 50, .lipColor = 0xB4283C, .blushColor = 0xE8707A};
    self->settingsChanged = TRUE;
    /* A heap copy, since set_property() and finalize() release this field with g_free(). */
    self->landmarkModel = g_strdup(GLIMRA_LANDMARK_MODEL);
    self->detectInBackground = TRUE;
}

static gboolean plugin_init(GstPlugin *plugin)
{
    /* The category has to exist before an element logs to it, so it comes before the registration. */
    GST_DEBUG_CATEGORY_INIT(glimra_beauty_debug, "glimrabeauty", 0, "face retouch");
    /* With rank NONE, automatic pluggers such as decodebin pass the element over; a pipeline has
       to name it. */
    return gst_element_register(plugin, "glimrabeauty", GST_RANK_NONE, GST_TYPE_GLIMRA_BEAUTY);
}

/* GST_PLUGIN_DEFINE reads PACKAGE as the source module's name, so it must be defined before that
   macro is used. */
#define PACKAGE "zelto_cpu_beauty_preview"
/* The plugin name goes in unquoted because it also forms the exported symbol, which GStreamer
   derives from the library's file name; the two have to agree. */
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, glimrabeauty, "Face retouch of camera preview frames",
                  plugin_init, GLIMRA_VERSION, "Proprietary", PACKAGE, "zelto_cpu_beauty_preview")
