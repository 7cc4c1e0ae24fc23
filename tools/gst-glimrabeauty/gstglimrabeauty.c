/* glimrabeauty: a GStreamer video filter that retouches the faces of NV12 and NV21 frames
 * with libzelto_cpu_beauty_preview, tracking the faces from frame to frame itself
 * (dlib's detector every few frames, landmarks on every frame, smoothed). Frames go out in
 * the format they came in, retouched in place; a frame without a face, or with every level
 * neutral, passes through untouched and uncopied. docs/gstreamer-element.md has the rest.
 *
 *   gst-launch-1.0 filesrc location=in.avi ! decodebin ! videoconvert ! \
 *       glimrabeauty soften=80 ! videoconvert ! autovideosink
 */
#define _GNU_SOURCE /* dladdr */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include "glimra_engine.h"

#define GST_TYPE_GLIMRA_BEAUTY (gst_glimra_beauty_get_type())
G_DECLARE_FINAL_TYPE(GstGlimraBeauty, gst_glimra_beauty, GST, GLIMRA_BEAUTY, GstVideoFilter)

GST_DEBUG_CATEGORY_STATIC(glimra_beauty_debug);
#define GST_CAT_DEFAULT glimra_beauty_debug
/* The library's own log. */
GST_DEBUG_CATEGORY_STATIC(glimra_library_debug);

/* Where the face detector runs. */
enum { DETECT_AUTO = 0, DETECT_IN_LINE = 1, DETECT_IN_BACKGROUND = 2 };

struct _GstGlimraBeauty {
    GstVideoFilter parent;
    /* Properties, under the object lock. */
    GlimraSettings settings;
    gboolean settingsChanged;
    gchar *modelDir;
    gchar *landmarkModel;
    gint detect;
    gboolean realtime;
    /* Set by a flush or a new segment, taken by the streaming thread. */
    gint resetPending;
    /* Streaming thread only. */
    GlimraEngine *engine;
};

enum { PROP_0, PROP_SOFTEN, PROP_DESPOT, PROP_UNDER_EYE, PROP_COLOR, PROP_WHITE, PROP_COLOR_REGION, PROP_WHITE_REGION, PROP_MODEL_DIR,
       PROP_LANDMARKS, PROP_DETECT_IN_BACKGROUND, PROP_REALTIME,
       PROP_FACE_SLIM, PROP_EYE_ENLARGE, PROP_NOSE_SLIM, PROP_CHIN,
       PROP_LIP_COLOR, PROP_LIP, PROP_BLUSH_COLOR, PROP_BLUSH, PROP_TEETH };

/* What the library takes: progressive NV12 and NV21 (even sides are checked at set_info,
 * which caps cannot say). */
#define CAPS_TEXT                                                                                                      \
    "video/x-raw, format=(string){ NV12, NV21 }, width=(int)[ 2, 8192 ], height=(int)[ 2, 8192 ], "                  \
    "framerate=(fraction)[ 0/1, 2147483647/1 ], interlace-mode=(string)progressive"

G_DEFINE_TYPE(GstGlimraBeauty, gst_glimra_beauty, GST_TYPE_VIDEO_FILTER)

/* The models installed beside this plugin (share/zelto-glimra/models/default under its
 * prefix) when they are there, else the source tree's, for the plugin of the build tree. */
static const gchar *default_model_dir(void)
{
    static gchar *dir = NULL;
    if (g_once_init_enter(&dir)) {
        Dl_info info;
        gchar *found = NULL;
        /* The plugin's real place: GStreamer may load it through a link (/lib -> usr/lib). */
        char *plugin = dladdr((void *)default_model_dir, &info) != 0 && info.dli_fname != NULL
                           ? realpath(info.dli_fname, NULL)
                           : NULL;
        if (plugin != NULL) {
            gchar *plugins = g_path_get_dirname(plugin);
            gchar *installed = g_build_filename(plugins, GLIMRA_PLUGIN_TO_MODELS, NULL);
            gchar *config = g_build_filename(installed, "RondoConfig.json", NULL);
            /* The canonical form, as a user would name the directory. */
            if (access(config, R_OK) == 0) found = g_canonicalize_filename(installed, NULL);
            g_free(config);
            g_free(installed);
            g_free(plugins);
            free(plugin);
        }
        g_once_init_leave(&dir, found != NULL ? found : g_strdup(GLIMRA_SOURCE_MODEL_DIR));
    }
    return dir;
}

/* The regions that need no mask from the host: the element has no body mask to give. */
static GType fuse_region_type(void)
{
    static GType type = 0;
    static const GEnumValue values[] = {{0, "The whole frame", "fullscale"},
                                        {2, "Everywhere but the skin", "exceptskin"},
                                        {4, "On the skin of the tracked faces", "skin"},
                                        {0, NULL, NULL}};
    if (g_once_init_enter(&type)) {
        GType made = g_enum_register_static("GstGlimraFuseRegion", values);
        g_once_init_leave(&type, made);
    }
    return type;
}

static GType detect_type(void)
{
    static GType type = 0;
    static const GEnumValue values[] = {
        {DETECT_AUTO, "On a thread of its own in a live pipeline, in line otherwise", "auto"},
        {DETECT_IN_LINE, "In line: the same output on every run", "false"},
        {DETECT_IN_BACKGROUND, "On a thread of its own: no frame waits for it", "true"},
        {0, NULL, NULL}};
    if (g_once_init_enter(&type)) {
        GType made = g_enum_register_static("GstGlimraDetect", values);
        g_once_init_leave(&type, made);
    }
    return type;
}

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

static void set_property(GObject *object, guint id, const GValue *value, GParamSpec *pspec)
{
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(object);
    if ((pspec->flags & GST_PARAM_MUTABLE_READY) && GST_STATE(self) > GST_STATE_READY) {
        GST_WARNING_OBJECT(self, "%s takes effect when the element starts again", pspec->name);
    }
    GST_OBJECT_LOCK(self);
    gint *setting = setting_of(self, id);
    if (setting != NULL) {
        *setting = G_VALUE_HOLDS_ENUM(value) ? g_value_get_enum(value) : g_value_get_int(value);
        self->settingsChanged = TRUE;
    } else if (id == PROP_MODEL_DIR) {
        g_free(self->modelDir);
        self->modelDir = g_value_dup_string(value);
    } else if (id == PROP_LANDMARKS) {
        g_free(self->landmarkModel);
        self->landmarkModel = g_value_dup_string(value);
    } else if (id == PROP_DETECT_IN_BACKGROUND) {
        self->detect = g_value_get_enum(value);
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
    if (setting != NULL && G_VALUE_HOLDS_ENUM(value)) g_value_set_enum(value, *setting);
    else if (setting != NULL) g_value_set_int(value, *setting);
    else if (id == PROP_MODEL_DIR) g_value_set_string(value, self->modelDir != NULL ? self->modelDir : default_model_dir());
    else if (id == PROP_LANDMARKS) g_value_set_string(value, self->landmarkModel);
    else if (id == PROP_DETECT_IN_BACKGROUND) g_value_set_enum(value, self->detect);
    else if (id == PROP_REALTIME) g_value_set_boolean(value, self->realtime);
    else G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    GST_OBJECT_UNLOCK(self);
}

/* Whether the pipeline upstream is live (a camera), as its latency query says. */
static gboolean upstream_is_live(GstGlimraBeauty *self)
{
    GstQuery *query = gst_query_new_latency();
    gboolean live = FALSE;
    if (gst_pad_peer_query(GST_BASE_TRANSFORM_SINK_PAD(self), query)) gst_query_parse_latency(query, &live, NULL, NULL);
    gst_query_unref(query);
    return live;
}

/* InitParam logLevel from the library category's threshold: info lines only when shown. */
static int library_log_level(void)
{
    return gst_debug_category_get_threshold(glimra_library_debug) >= GST_LEVEL_INFO ? 3 : 1;
}

static gboolean set_info(GstVideoFilter *filter, GstCaps *in, GstVideoInfo *inInfo, GstCaps *out, GstVideoInfo *outInfo)
{
    (void)in;
    (void)out;
    (void)outInfo;
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(filter);
    glimra_engine_free(self->engine);
    self->engine = NULL;
    const int width = GST_VIDEO_INFO_WIDTH(inInfo), height = GST_VIDEO_INFO_HEIGHT(inInfo);
    if (width % 2 != 0 || height % 2 != 0) {
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("glimrabeauty takes even widths and heights only, not %dx%d", width, height),
                          ("put videoscale and caps with even sides in front of it"));
        return FALSE;
    }
    GlimraStart start = {0};
    start.width = width;
    start.height = height;
    start.stride = GST_VIDEO_INFO_PLANE_STRIDE(inInfo, 0);
    start.format = GST_VIDEO_INFO_FORMAT(inInfo) == GST_VIDEO_FORMAT_NV21 ? 18 : 17;
    start.frameSeconds = GST_VIDEO_INFO_FPS_N(inInfo) > 0
                             ? (double)GST_VIDEO_INFO_FPS_D(inInfo) / GST_VIDEO_INFO_FPS_N(inInfo)
                             : 1.0 / 30;
    start.logLevel = library_log_level();
    GST_OBJECT_LOCK(self);
    gchar *models = g_strdup(self->modelDir != NULL ? self->modelDir : default_model_dir());
    gchar *landmarks = g_strdup(self->landmarkModel);
    const gint detect = self->detect;
    start.realtime = self->realtime;
    self->settingsChanged = TRUE;
    GST_OBJECT_UNLOCK(self);
    start.modelDir = models;
    start.landmarkModel = landmarks;
    start.detectInBackground = detect == DETECT_AUTO ? upstream_is_live(self) : detect == DETECT_IN_BACKGROUND;
    GST_INFO_OBJECT(self, "%dx%d, models %s, detector %s", width, height, models,
                    start.detectInBackground ? "on its own thread" : "in line");
    char error[1024] = "";
    self->engine = glimra_engine_new(&start, error, sizeof error);
    g_free(models);
    g_free(landmarks);
    if (self->engine == NULL) {
        GST_ELEMENT_ERROR(self, LIBRARY, INIT, ("glimrabeauty cannot start: %s", error), (NULL));
        return FALSE;
    }
    g_atomic_int_set(&self->resetPending, 0);
    /* No face is tracked yet. */
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
    return TRUE;
}

/* The controlled levels at the buffer's stream time. */
static void before_transform(GstBaseTransform *transform, GstBuffer *buffer)
{
    const GstClockTime time = gst_segment_to_stream_time(&transform->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (GST_CLOCK_TIME_IS_VALID(time)) gst_object_sync_values(GST_OBJECT(transform), time);
}

static GstFlowReturn transform_frame_ip(GstVideoFilter *filter, GstVideoFrame *frame)
{
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(filter);
    GstBaseTransform *transform = GST_BASE_TRANSFORM(filter);
    if (g_atomic_int_compare_and_exchange(&self->resetPending, 1, 0)) glimra_engine_reset(self->engine);
    GST_OBJECT_LOCK(self);
    const gboolean changed = self->settingsChanged;
    const GlimraSettings settings = self->settings;
    self->settingsChanged = FALSE;
    GST_OBJECT_UNLOCK(self);
    if (changed && glimra_engine_set(self->engine, &settings) != 0) {
        GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("the library refused a setting"), (NULL));
        return GST_FLOW_ERROR;
    }
    const GstClockTime duration = GST_BUFFER_DURATION(frame->buffer);
    const double seconds = GST_CLOCK_TIME_IS_VALID(duration) ? (double)duration / GST_SECOND : 0;
    const int tracked = glimra_engine_track(self->engine, GST_VIDEO_FRAME_PLANE_DATA(frame, 0),
                                            GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), seconds);
    /* A frame in passthrough is mapped for reading only: a face that appears on it is
     * retouched from the next frame on. */
    const gboolean untouched = tracked == 0 || glimra_settings_neutral(&settings);
    if (gst_base_transform_is_passthrough(transform) || untouched) {
        gst_base_transform_set_passthrough(transform, untouched);
        return GST_FLOW_OK;
    }
    const int faces = glimra_engine_retouch(self->engine, GST_VIDEO_FRAME_PLANE_DATA(frame, 0),
                                            GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), GST_VIDEO_FRAME_PLANE_DATA(frame, 1),
                                            GST_VIDEO_FRAME_PLANE_STRIDE(frame, 1));
    if (faces < 0) {
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("the library refused a frame"), (NULL));
        return GST_FLOW_ERROR;
    }
    GST_LOG_OBJECT(self, "%d faces retouched", faces);
    return GST_FLOW_OK;
}

/* After a flush or at a new segment the next frame need not follow the last one. */
static gboolean sink_event(GstBaseTransform *transform, GstEvent *event)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP || GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        g_atomic_int_set(&GST_GLIMRA_BEAUTY(transform)->resetPending, 1);
    }
    return GST_BASE_TRANSFORM_CLASS(gst_glimra_beauty_parent_class)->sink_event(transform, event);
}

static gboolean stop(GstBaseTransform *transform)
{
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(transform);
    glimra_engine_free(self->engine);
    self->engine = NULL;
    return TRUE;
}

static void finalize(GObject *object)
{
    GstGlimraBeauty *self = GST_GLIMRA_BEAUTY(object);
    glimra_engine_free(self->engine);
    g_free(self->modelDir);
    g_free(self->landmarkModel);
    G_OBJECT_CLASS(gst_glimra_beauty_parent_class)->finalize(object);
}

/* Read when the element starts. */
#define READY_FLAGS (G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY)
/* A level may change while the pipeline plays, and follow a control source. */
#define LEVEL_FLAGS (G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING | GST_PARAM_CONTROLLABLE)

static void install_level(GObjectClass *objects, guint id, const char *name, const char *blurb, gint fallback)
{
    g_object_class_install_property(objects, id, g_param_spec_int(name, name, blurb, 0, 100, fallback, LEVEL_FLAGS));
}

static void install_colour(GObjectClass *objects, guint id, const char *name, const char *blurb, gint fallback)
{
    g_object_class_install_property(objects, id,
                                    g_param_spec_int(name, name, blurb, 0, 0xFFFFFF, fallback, LEVEL_FLAGS));
}

static void install_region(GObjectClass *objects, guint id, const char *name, const char *blurb)
{
    g_object_class_install_property(objects, id,
                                    g_param_spec_enum(name, name, blurb, fuse_region_type(), 4, READY_FLAGS));
}

static void install_levels(GObjectClass *objects)
{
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
    g_object_class_install_property(
        objects, PROP_CHIN, g_param_spec_int("chin", "chin", "Chin: -100 shorter to 100 longer", -100, 100, 0, LEVEL_FLAGS));
    install_colour(objects, PROP_LIP_COLOR, "lip-color", "Lip colour, 0xRRGGBB", 0xB4283C);
    install_level(objects, PROP_LIP, "lip", "Lip colour opacity (0: none)", 0);
    install_colour(objects, PROP_BLUSH_COLOR, "blush-color", "Blush colour, 0xRRGGBB", 0xE8707A);
    install_level(objects, PROP_BLUSH, "blush", "Blush level (0: none)", 0);
    install_level(objects, PROP_TEETH, "teeth", "Teeth whitening level (0: none)", 0);
}

static void install_start_properties(GObjectClass *objects)
{
    g_object_class_install_property(
        objects, PROP_MODEL_DIR,
        g_param_spec_string("model-dir", "model-dir",
                            "Directory of RondoConfig.json and the networks (default: the models installed "
                            "beside the plugin, else the source tree's)",
                            default_model_dir(), READY_FLAGS));
    g_object_class_install_property(objects, PROP_LANDMARKS,
                                    g_param_spec_string("landmarks", "landmarks", "dlib's 68-point landmark model",
                                                        GLIMRA_LANDMARK_MODEL, READY_FLAGS));
    g_object_class_install_property(
        objects, PROP_DETECT_IN_BACKGROUND,
        g_param_spec_enum("detect-in-background", "detect-in-background",
                          "Where the face detector runs: on a thread of its own, so that no frame waits for it (its "
                          "faces arrive a few frames later), or in line, every few frames, the same output on every "
                          "run; auto: on its own thread when the pipeline is live",
                          detect_type(), DETECT_AUTO, READY_FLAGS));
    g_object_class_install_property(
        objects, PROP_REALTIME,
        g_param_spec_boolean("realtime", "realtime",
                             "Let the library give the streaming thread and its worker the real-time policy at "
                             "the highest priority and pin them to processors 4 to 7, as a phone's camera does "
                             "(needs the rights to); off: their scheduling stays the pipeline's",
                             FALSE, READY_FLAGS));
}

static void gst_glimra_beauty_class_init(GstGlimraBeautyClass *klass)
{
    GObjectClass *objects = G_OBJECT_CLASS(klass);
    GstElementClass *elements = GST_ELEMENT_CLASS(klass);
    objects->set_property = set_property;
    objects->get_property = get_property;
    objects->finalize = finalize;
    install_levels(objects);
    install_start_properties(objects);
    gst_element_class_set_static_metadata(elements, "Face retouch", "Filter/Effect/Video",
                                          "Retouches the tracked faces of NV12 and NV21 frames",
                                          "zelto_cpu_beauty_preview");
    GstCaps *caps = gst_caps_from_string(CAPS_TEXT);
    gst_element_class_add_pad_template(elements, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(elements, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
    GST_VIDEO_FILTER_CLASS(klass)->set_info = set_info;
    GST_VIDEO_FILTER_CLASS(klass)->transform_frame_ip = transform_frame_ip;
    GST_BASE_TRANSFORM_CLASS(klass)->before_transform = before_transform;
    GST_BASE_TRANSFORM_CLASS(klass)->sink_event = sink_event;
    GST_BASE_TRANSFORM_CLASS(klass)->stop = stop;
    gst_type_mark_as_plugin_api(fuse_region_type(), 0);
    gst_type_mark_as_plugin_api(detect_type(), 0);
}

static void gst_glimra_beauty_init(GstGlimraBeauty *self)
{
    self->settings = (GlimraSettings){.soften = 70, .color = 50, .colorRegion = 4, .whiteRegion = 4,
                                      .lipColor = 0xB4283C, .blushColor = 0xE8707A};
    self->settingsChanged = TRUE;
    self->landmarkModel = g_strdup(GLIMRA_LANDMARK_MODEL);
    self->detect = DETECT_AUTO;
}

/* The library's priorities are Android's: 2 verbose to 6 error (7 fatal). */
static void print_library_message(int prio, const char *tag, const char *message)
{
    const GstDebugLevel level = prio >= 6   ? GST_LEVEL_ERROR
                                : prio == 5 ? GST_LEVEL_WARNING
                                : prio == 4 ? GST_LEVEL_INFO
                                : prio == 3 ? GST_LEVEL_DEBUG
                                            : GST_LEVEL_LOG;
    GST_CAT_LEVEL_LOG(glimra_library_debug, level, NULL, "%s: %s", tag, message);
}

static gboolean plugin_init(GstPlugin *plugin)
{
    GST_DEBUG_CATEGORY_INIT(glimra_beauty_debug, "glimrabeauty", 0, "face retouch");
    GST_DEBUG_CATEGORY_INIT(glimra_library_debug, "glimralib", 0, "libzelto_cpu_beauty_preview's own log");
    glimra_engine_route_log(print_library_message);
    return gst_element_register(plugin, "glimrabeauty", GST_RANK_NONE, GST_TYPE_GLIMRA_BEAUTY);
}

#define PACKAGE "zelto_cpu_beauty_preview"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, glimrabeauty, "Face retouch of camera preview frames",
                  plugin_init, GLIMRA_VERSION, "Proprietary", PACKAGE, "zelto_cpu_beauty_preview")
