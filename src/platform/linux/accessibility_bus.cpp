/*
 * Shows the program's widgets to assistive tools through ATK and its bridge, and brings their
 * presses and typed numbers back as input. `serve` passes the widget list to `publish`, which
 * leaves a changed frame in `pending`; the bus's thread picks it up in `apply_pending`, and
 * `apply` matches it against the last frame's elements and signals the differences. ATK's
 * callbacks answer from those elements. What they request waits under the mutex until the next
 * `serve` turns it into pointer, button and key events. `start` comes first, and no frame is
 * accepted before its thread has set RUNNING.
 */
#include "platform/accessibility_bus.h"

#include "ui/accessible_tree.h"

#include <GLFW/glfw3.h>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <gtk/gtk.h>
#include <imgui.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// ATK is not thread-safe: every ATK object of Padloom's lives on the bus's own
// thread, which runs the bridge on a main context of its own. The window's
// thread hands it whole frames (only those that changed) and takes back the
// requests of assistive tools, which it plays as its own input, so that a
// press through the bus meets the same rules as a click. GTK, started later on
// its own thread for the file dialogs, finds the bridge running and leaves it.

namespace padloom {

namespace {

struct Element;

// The place of the window on the screen, for the widgets' extents.
struct WindowPlace {
    int x = 0, y = 0;
    // Widget rectangles are in points; multiplying by this gives the window pixels that ATK's
    // extents and the played pointer events use.
    float pixels_per_point = 1.0f;
    bool operator==(const WindowPlace&) const = default;
};

// Something a tool asked for, kept as a place and not as a pointer to the widget: by the time the
// window's thread plays it, `apply` may have deleted the element.
struct Request {
    enum class Kind : std::uint8_t { Press, Number } kind = Kind::Press;
    float x = 0, y = 0; // the widget's centre, in points
    int number = 0;
};

} // namespace

// Divided by thread: each group of fields below belongs to one thread, and what crosses over goes
// through the atomics, the mutex or a call queued on `context`.
struct AccessibilityBus::Impl {
    // Called after a request is queued, on the thread that serves the bridge and not on the
    // window's, so it has to be callable from there. It may be empty.
    std::function<void()> wake;
    enum State { STARTING, RUNNING, FAILED };
    // Written by the bus's thread once the bridge has answered. Until it is RUNNING, `publish` and
    // `serve` hand nothing to that thread, so `apply` can rely on `root` and `window` being there.
    std::atomic<State> state{STARTING};
    // While a file dialog is open the bridge is lent to GTK: served from the
    // default context, which GTK's dialog runs on its own thread, so that GTK's
    // objects and this program's are only ever used from the thread that runs
    // the dialog. This thread then leaves ATK alone, and frames wait.
    std::atomic<bool> lent{false};
    // Kept apart from `lent`, which changes later, when the bus's thread gets to the queued call;
    // comparing with `lent` here could queue the same change twice.
    bool dialog_told = false; // the window's thread: what it last told
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;

    // The window's thread only.
    std::vector<ExposedItem> sent_items;
    WindowPlace sent_place;
    // Filled by `publish` and copied into `pending`, so the bus's thread never touches this one.
    AccessibleFrame building;

    // Shared, under the mutex: the newest frame not yet taken, and requests.
    std::mutex mutex;
    // A newer frame replaces one not yet taken: a slow bus skips the frames between and applies
    // the latest.
    std::optional<std::pair<AccessibleFrame, WindowPlace>> pending;
    std::vector<Request> requests;

    // The bus's thread only.
    AtkObject* root = nullptr;
    AtkObject* window = nullptr;
    // The frame the elements now stand for. Its `not_written` is also what the window's
    // "not-written" attribute reports.
    AccessibleFrame shown;
    WindowPlace place;
    std::vector<Element*> order; // of shown.nodes
    std::vector<Element*> top;   // the window's children
    // By `key_of`. Owns the elements: `apply` moves those still present into the next map and
    // deletes the rest.
    std::unordered_map<std::uint64_t, Element*> elements;

    // Bus's thread only, while the bridge is not lent; `apply_pending` sees to the second.
    void apply(AccessibleFrame frame, WindowPlace where);
    void apply_pending();
    void lend(bool open);
    void tell_dialog(bool open);
    void request(const Request& r) {
        {
            // The lock ends before `wake` is called, so the window's thread can take the requests
            // as soon as it wakes without waiting on this one.
            std::lock_guard lock(mutex);
            requests.push_back(r);
        }
        if (wake) wake();
    }
};

namespace {

// Null again once the bus is destroyed. ATK may hold objects longer than that, hence the null
// checks in the callbacks.
AccessibilityBus::Impl* the_bus = nullptr; // the bus's thread reads it; set before that starts

// One widget as tools see it, carried from frame to frame while its key and kind stay the same, so
// that a tool's reference keeps meaning the same widget. It holds the one reference to `object`
// that g_object_new gave.
struct Element {
    AtkObject* object = nullptr;
    AccessibleNode node;
    std::size_t index = 0;          // among its parent's children
    AtkObject* parent = nullptr;    // the window or a container element's object
    std::vector<Element*> children; // for the lists and the surface
};

// ---- GObject types --------------------------------------------------------

struct PadloomAccessible {
    // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
    // parent type.
    AtkObject parent;
    Element* element; // null once the widget is gone
};
struct PadloomAccessibleClass {
    AtkObjectClass parent_class;
};

// Valid for objects made by `widget_type` only; a PadloomContainer has another layout. Interface
// pointers such as AtkAction* are the same instance pointer, so they can be passed as they are.
// The result is null for a widget that has gone, and callers must check it.
Element* element_of(gpointer object) {
    return reinterpret_cast<PadloomAccessible*>(object)->element;
}

// One state of ours may stand for two of ATK's: STATE_ENABLED gives both ENABLED and SENSITIVE, so
// a single flip is announced twice. STATE_NOT_WRITTEN has no row, as it is told through an
// attribute and the description instead.
constexpr std::pair<std::uint16_t, AtkStateType> STATES[] = {
    {STATE_ENABLED, ATK_STATE_ENABLED},       {STATE_ENABLED, ATK_STATE_SENSITIVE},
    {STATE_FOCUSABLE, ATK_STATE_FOCUSABLE},   {STATE_FOCUSED, ATK_STATE_FOCUSED},
    {STATE_CHECKABLE, ATK_STATE_CHECKABLE},   {STATE_CHECKED, ATK_STATE_CHECKED},
    {STATE_SELECTABLE, ATK_STATE_SELECTABLE}, {STATE_SELECTED, ATK_STATE_SELECTED},
    {STATE_SHOWING, ATK_STATE_SHOWING},       {STATE_SHOWING, ATK_STATE_VISIBLE},
    {STATE_EDITABLE, ATK_STATE_EDITABLE},
};

AtkRole atk_role(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::PushButton:
        return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::ToggleButton:
        return ATK_ROLE_TOGGLE_BUTTON;
    case AccessibleRole::CheckBox:
        return ATK_ROLE_CHECK_BOX;
    case AccessibleRole::ComboBox:
        return ATK_ROLE_COMBO_BOX;
    case AccessibleRole::MenuItem:
        return ATK_ROLE_MENU_ITEM;
    case AccessibleRole::SpinButton:
        return ATK_ROLE_SPIN_BUTTON;
    case AccessibleRole::Entry:
        return ATK_ROLE_ENTRY;
    case AccessibleRole::PageTab:
        return ATK_ROLE_PAGE_TAB;
    case AccessibleRole::ListItem:
        return ATK_ROLE_LIST_ITEM;
    case AccessibleRole::Label:
        return ATK_ROLE_LABEL;
    case AccessibleRole::Heading:
        return ATK_ROLE_HEADING;
    case AccessibleRole::ProgressBar:
        return ATK_ROLE_PROGRESS_BAR;
    case AccessibleRole::StatusBar:
        return ATK_ROLE_STATUSBAR;
    case AccessibleRole::Dialog:
        return ATK_ROLE_DIALOG;
    case AccessibleRole::ToolTip:
        return ATK_ROLE_TOOL_TIP;
    case AccessibleRole::Panel:
        return ATK_ROLE_PANEL;
    case AccessibleRole::List:
        return ATK_ROLE_LIST;
    case AccessibleRole::Unknown:
        break;
    }
    return ATK_ROLE_UNKNOWN;
}

// The caller owns the returned set. A widget that has gone reports DEFUNCT alone, so a tool still
// holding it knows to let go.
AtkStateSet* widget_states(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    const Element* element = element_of(object);
    if (!element) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    for (auto [ours, theirs] : STATES)
        if (element->node.states & ours) atk_state_set_add_state(set, theirs);
    return set;
}

// Everything is allocated with GLib because the receiver frees the set with
// atk_attribute_set_free, which calls g_free on the name, the value and the struct. The new entry
// goes to the front, so callers must keep the returned head.
AtkAttributeSet* add_attribute(AtkAttributeSet* set, const char* name, const char* value) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    return g_slist_prepend(set, attribute);
}

AtkAttributeSet* widget_attributes(AtkObject* object) {
    AtkAttributeSet* set = nullptr;
    const Element* element = element_of(object);
    if (!element) return set;
    if (element->node.states & STATE_NOT_WRITTEN) set = add_attribute(set, "not-written", "true");
    // A live widget is marked so that screen readers speak its changes: "polite" waits for a pause
    // in speech, and "atomic" has the whole text read and not just the part that changed.
    if (element->node.live) {
        set = add_attribute(set, "live", "polite");
        set = add_attribute(set, "container-live", "polite");
        set = add_attribute(set, "atomic", "true");
    }
    return set;
}

gint widget_child_count(AtkObject* object) {
    const Element* element = element_of(object);
    return element ? static_cast<gint>(element->children.size()) : 0;
}

AtkObject* widget_child(AtkObject* object, gint i) {
    const Element* element = element_of(object);
    if (!element || i < 0 || static_cast<std::size_t>(i) >= element->children.size())
        return nullptr;
    // ATK's ref_child hands the caller a reference of its own, which it later drops; without the
    // extra one here, that drop would free an object `apply` still uses.
    return ATK_OBJECT(g_object_ref(element->children[static_cast<std::size_t>(i)]->object));
}

gint widget_index(AtkObject* object) {
    const Element* element = element_of(object);
    return element ? static_cast<gint>(element->index) : -1;
}

// Component: extents on the screen, from the widget's rectangle in points.
void widget_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                    AtkCoordType coords) {
    const Element* element = element_of(component);
    const WindowPlace place = the_bus ? the_bus->place : WindowPlace{};
    const float s = place.pixels_per_point;
    // Only screen coordinates get the window's position added. With the window at x = 100 and 2
    // pixels per point, a widget from 10 to 30 points reports x = 120 on the screen and x = 20
    // otherwise, 40 wide in both cases.
    const int origin_x = coords == ATK_XY_SCREEN ? place.x : 0;
    const int origin_y = coords == ATK_XY_SCREEN ? place.y : 0;
    if (!element) {
        *x = *y = *width = *height = 0;
        return;
    }
    const AccessibleNode& n = element->node;
    *x = origin_x + static_cast<int>(n.x0 * s);
    *y = origin_y + static_cast<int>(n.y0 * s);
    *width = static_cast<int>((n.x1 - n.x0) * s);
    *height = static_cast<int>((n.y1 - n.y0) * s);
}

void component_init(gpointer table, gpointer) {
    auto* iface = static_cast<AtkComponentIface*>(table);
    iface->get_extents = widget_extents;
}

// Action: a press (a select for the surface's controls) is a click at the
// widget's centre, played as the window's own input.
gint action_count(AtkAction* action) {
    // At most one action per widget, so index 0 is the sole valid one in `action_name` and
    // `action_do`.
    const Element* element = element_of(action);
    return element && element->node.action != AccessibleAction::None ? 1 : 0;
}

const gchar* action_name(AtkAction* action, gint i) {
    const Element* element = element_of(action);
    if (!element || i != 0) return nullptr;
    switch (element->node.action) {
    case AccessibleAction::Press:
        return "press";
    case AccessibleAction::Select:
        return "select";
    case AccessibleAction::None:
        break;
    }
    return nullptr;
}

// TRUE means the press was queued, not that it has taken effect: the window's thread plays it at a
// later `serve`. A disabled widget refuses here, as the tool would otherwise be told of a press
// that does nothing.
gboolean action_do(AtkAction* action, gint i) {
    const Element* element = element_of(action);
    if (!element || i != 0 || element->node.action == AccessibleAction::None || !the_bus)
        return FALSE;
    const AccessibleNode& n = element->node;
    if (!(n.states & STATE_ENABLED)) return FALSE;
    the_bus->request({Request::Kind::Press, (n.x0 + n.x1) / 2, (n.y0 + n.y1) / 2});
    return TRUE;
}

void action_init(gpointer table, gpointer) {
    auto* iface = static_cast<AtkActionIface*>(table);
    iface->get_n_actions = action_count;
    iface->get_name = action_name;
    iface->do_action = action_do;
}

// Value: a number field's value and range; a new value is typed into the field.
void value_and_text(AtkValue* value, gdouble* number, gchar** text) {
    const Element* element = element_of(value);
    if (number) *number = element && element->node.has_number ? element->node.number : 0.0;
    if (text) *text = element ? g_strdup(element->node.text.c_str()) : nullptr;
}

AtkRange* value_range(AtkValue* value) {
    const Element* element = element_of(value);
    if (!element) return nullptr;
    return atk_range_new(element->node.min, element->node.max, nullptr);
}

// The field is not changed here. The number is queued, typed by `serve`, and comes back to the
// tool as a value change with a later frame, so the field's own handling of typed input applies.
void value_set(AtkValue* value, gdouble number) {
    const Element* element = element_of(value);
    if (!element || !the_bus || !(element->node.states & STATE_ENABLED)) return;
    const AccessibleNode& n = element->node;
    // Rounds to the nearest whole number, halves away from zero: the cast drops the fraction, so
    // 2.5 becomes 3.0 and gives 3, while -2.5 becomes -3.0 and gives -3.
    the_bus->request({Request::Kind::Number, (n.x0 + n.x1) / 2, (n.y0 + n.y1) / 2,
                      static_cast<int>(number < 0 ? number - 0.5 : number + 0.5)});
}

void value_as_gvalue(AtkValue* value, GValue* out, double number) {
    (void)value;
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, number);
}
// ATK's older GValue calls, answered from the same node as the newer ones above, so that a tool
// gets the same numbers whichever set it uses.
void value_current(AtkValue* value, GValue* out) {
    double number = 0;
    value_and_text(value, &number, nullptr);
    value_as_gvalue(value, out, number);
}
void value_minimum(AtkValue* value, GValue* out) {
    const Element* element = element_of(value);
    value_as_gvalue(value, out, element ? element->node.min : 0);
}
void value_maximum(AtkValue* value, GValue* out) {
    const Element* element = element_of(value);
    value_as_gvalue(value, out, element ? element->node.max : 0);
}
gboolean value_set_gvalue(AtkValue* value, const GValue* number) {
    // The getters above hand out doubles, so a double is what is taken back; reading another type
    // with g_value_get_double would be an error in GLib.
    if (!G_VALUE_HOLDS_DOUBLE(number)) return FALSE;
    value_set(value, g_value_get_double(number));
    return TRUE;
}

void value_init(gpointer table, gpointer) {
    auto* iface = static_cast<AtkValueIface*>(table);
    iface->get_value_and_text = value_and_text;
    iface->get_range = value_range;
    iface->set_value = value_set;
    iface->get_current_value = value_current;
    iface->get_minimum_value = value_minimum;
    iface->get_maximum_value = value_maximum;
    iface->set_current_value = value_set_gvalue;
}

// Text: what a text field holds.
gchar* text_get(AtkText* text, gint start, gint end) {
    const Element* element = element_of(text);
    if (!element) return g_strdup("");
    const gchar* all = element->node.text.c_str();
    const glong length = g_utf8_strlen(all, -1);
    if (end < 0 || end > length) end = static_cast<gint>(length);
    if (start < 0) start = 0;
    // For "Kick", 1 to -1 gives "ick"; 6 to 2 has `start` pulled back to 2 and gives an empty
    // string. g_utf8_substring needs its offsets in order and within the text, which these three
    // steps ensure.
    if (start > end) start = end;
    return g_utf8_substring(all, start, end);
}
gint text_count(AtkText* text) {
    const Element* element = element_of(text);
    return element ? static_cast<gint>(g_utf8_strlen(element->node.text.c_str(), -1)) : 0;
}
gint text_caret(AtkText*) {
    return 0;
}

void text_init(gpointer table, gpointer) {
    auto* iface = static_cast<AtkTextIface*>(table);
    iface->get_text = text_get;
    iface->get_character_count = text_count;
    iface->get_caret_offset = text_caret;
}

void padloom_accessible_class_init(gpointer klass, gpointer) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->ref_state_set = widget_states;
    atk->get_attributes = widget_attributes;
    atk->get_index_in_parent = widget_index;
    atk->get_n_children = widget_child_count;
    atk->ref_child = widget_child;
}

GType widget_type(int kind); // 0: plain, 1: with a value, 2: with a text

// GObject fixes a type's interfaces at registration, and tools decide what a widget can do by its
// interfaces. So there is one type per kind, and a plain widget does not pass for one with a value
// or a text.
GType register_widget_type(int kind) {
    static const char* const NAMES[] = {"PadloomAccessible", "PadloomAccessibleValue",
                                        "PadloomAccessibleText"};
    GTypeInfo info{};
    info.class_size = sizeof(PadloomAccessibleClass);
    info.class_init = padloom_accessible_class_init;
    info.instance_size = sizeof(PadloomAccessible);
    const GType type = g_type_register_static(ATK_TYPE_OBJECT, NAMES[kind], &info, GTypeFlags(0));
    const GInterfaceInfo component{(component_init), nullptr, nullptr};
    const GInterfaceInfo action{(action_init), nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
    if (kind == 1) {
        const GInterfaceInfo value{(value_init), nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_VALUE, &value);
    }
    if (kind == 2) {
        const GInterfaceInfo text{(text_init), nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
    }
    return type;
}

GType widget_type(int kind) {
    // Registered once, at the first call: GLib refuses a second type of the same name.
    static GType types[3] = {register_widget_type(0), register_widget_type(1),
                             register_widget_type(2)};
    return types[kind];
}

// Picks the type an element's object is made with. `apply` also compares kinds, because an object
// cannot gain or lose an interface later.
int kind_of(const AccessibleNode& node) {
    if (node.role == AccessibleRole::SpinButton || node.role == AccessibleRole::ProgressBar)
        return 1;
    if (node.role == AccessibleRole::Entry) return 2;
    return 0;
}

// The window and the application: containers with the widgets below them.
struct PadloomContainer {
    AtkObject parent;
    bool is_window;
};
struct PadloomContainerClass {
    AtkObjectClass parent_class;
};

// GTK's visible windows (the file dialog) while the bridge is lent to it, and
// only on the thread that runs GTK's dialog, the default context's owner.
std::vector<AtkObject*> gtk_windows() {
    std::vector<AtkObject*> windows;
    // `lent` is tested first and the display last: GTK's list is touched only on the thread that
    // runs the dialog and once GDK has a display open.
    if (!the_bus || !the_bus->lent || !g_main_context_is_owner(g_main_context_default()) ||
        !gdk_display_get_default())
        return windows;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* at = toplevels; at; at = at->next) {
        GtkWidget* widget = GTK_WIDGET(at->data);
        if (gtk_widget_get_visible(widget))
            if (AtkObject* accessible = gtk_widget_get_accessible(widget))
                windows.push_back(accessible);
    }
    // Frees the list alone; the windows in it remain GTK's.
    g_list_free(toplevels);
    return windows;
}

gint container_count(AtkObject* object) {
    if (!the_bus) return 0;
    if (!reinterpret_cast<PadloomContainer*>(object)->is_window) {
        // The application's children are its own window at 0 and then GTK's. With one dialog open
        // the count is 2, and child 1 is `windows[0]`.
        return 1 + static_cast<gint>(gtk_windows().size());
    }
    return static_cast<gint>(the_bus->top.size());
}

AtkObject* container_child(AtkObject* object, gint i) {
    if (!the_bus || i < 0) return nullptr;
    if (!reinterpret_cast<PadloomContainer*>(object)->is_window) {
        if (i == 0) return ATK_OBJECT(g_object_ref(the_bus->window));
        const std::vector<AtkObject*> windows = gtk_windows();
        if (static_cast<std::size_t>(i - 1) >= windows.size()) return nullptr;
        return ATK_OBJECT(g_object_ref(windows[static_cast<std::size_t>(i - 1)]));
    }
    // Top-level widgets only; those inside a list or another container are reached through
    // `widget_child`.
    if (static_cast<std::size_t>(i) >= the_bus->top.size()) return nullptr;
    return ATK_OBJECT(g_object_ref(the_bus->top[static_cast<std::size_t>(i)]->object));
}

AtkStateSet* container_states(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    if (reinterpret_cast<PadloomContainer*>(object)->is_window) {
        for (AtkStateType state : {ATK_STATE_ACTIVE, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE,
                                   ATK_STATE_SHOWING, ATK_STATE_VISIBLE, ATK_STATE_RESIZABLE})
            atk_state_set_add_state(set, state);
    }
    return set;
}

AtkAttributeSet* container_attributes(AtkObject* object) {
    if (!the_bus || !reinterpret_cast<PadloomContainer*>(object)->is_window) return nullptr;
    // Marks the window as a whole from the last applied frame, next to the same attribute on
    // single widgets.
    return the_bus->shown.not_written ? add_attribute(nullptr, "not-written", "true") : nullptr;
}

// Must agree with `container_child`, which gives the window at 0. The application has no parent
// here, hence -1.
gint container_index(AtkObject* object) {
    return reinterpret_cast<PadloomContainer*>(object)->is_window ? 0 : -1;
}

void window_extents(AtkComponent*, gint* x, gint* y, gint* width, gint* height, AtkCoordType) {
    *x = the_bus ? the_bus->place.x : 0;
    *y = the_bus ? the_bus->place.y : 0;
    *width = *height = 0;
}
void window_component_init(gpointer table, gpointer) {
    auto* iface = static_cast<AtkComponentIface*>(table);
    iface->get_extents = window_extents;
}

void container_class_init(gpointer klass, gpointer) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = container_count;
    atk->ref_child = container_child;
    atk->ref_state_set = container_states;
    atk->get_attributes = container_attributes;
    atk->get_index_in_parent = container_index;
}

GType container_type() {
    static GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(PadloomContainerClass);
        info.class_init = container_class_init;
        info.instance_size = sizeof(PadloomContainer);
        const GType t =
            g_type_register_static(ATK_TYPE_OBJECT, "PadloomContainer", &info, GTypeFlags(0));
        const GInterfaceInfo component{(window_component_init), nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
        return t;
    }();
    return type;
}

// ---- ATK's hooks ----------------------------------------------------------

AtkObject* padloom_root() {
    return the_bus ? the_bus->root : nullptr;
}
const gchar* toolkit_name() {
    return "Padloom";
}
const gchar* toolkit_version() {
    return "1";
}

// The bridge listens to ATK's signals through hooks on the signals' types.
// Those fire for GTK's objects too, on GTK's thread, where the bridge must not
// run beside this thread: only the emissions of this thread reach it.
struct Listener {
    GSignalEmissionHook hook;
    guint signal = 0;
    gulong hook_id = 0;
    std::string event_type;
};
std::vector<Listener*> listeners; // the bus's thread; kept to the end

// TRUE keeps the hook installed, so it is also the answer when an emission is passed over; FALSE
// would have GLib remove it.
gboolean on_this_thread(GSignalInvocationHint* hint, guint n, const GValue* values, gpointer data) {
    auto* listener = static_cast<Listener*>(data);
    if (!the_bus) return TRUE;
    // The thread that owns the serving context is the one the bridge runs on: the bus's own
    // normally, the one running GTK's dialog while lent.
    GMainContext* serving = the_bus->lent ? g_main_context_default() : the_bus->context;
    if (!g_main_context_is_owner(serving)) return TRUE;
    return listener->hook(hint, n, values, listener->event_type.data());
}

// Takes "toolkit:type:signal", with a signal detail as an optional fourth part.
// "Gtk:AtkObject:children-changed" splits into three, looks up children-changed on AtkObject and
// hooks it for every detail. An unknown type or signal, or another number of parts, returns 0.
guint add_listener(GSignalEmissionHook hook, const gchar* event_type) {
    gchar** parts = g_strsplit(event_type, ":", 0);
    const guint count = g_strv_length(parts);
    guint id = 0;
    if (count == 3 || count == 4) {
        const GType type = g_type_from_name(parts[1]);
        const guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            auto* listener = new Listener{hook, signal, 0, event_type};
            const GQuark detail = count == 4 ? g_quark_from_string(parts[3]) : 0;
            listener->hook_id =
                g_signal_add_emission_hook(signal, detail, on_this_thread, listener, nullptr);
            listeners.push_back(listener);
            // The id is the position plus one, which leaves 0 for failure. Entries are never
            // erased, so ids stay valid after others are removed.
            id = static_cast<guint>(listeners.size());
        }
    }
    g_strfreev(parts);
    return id;
}

void remove_listener(guint id) {
    // A `hook_id` of 0 marks a listener already removed, so a second removal does nothing.
    if (id == 0 || id > listeners.size() || !listeners[id - 1]->hook_id) return;
    Listener* listener = listeners[id - 1];
    g_signal_remove_emission_hook(listener->signal, listener->hook_id);
    listener->hook_id = 0;
}

// Must run before atk_bridge_adaptor_init, which registers its listeners through these functions
// and asks for the root.
void hook_atk() {
    // The interfaces' signals exist once their types do.
    g_type_class_unref(g_type_class_ref(ATK_TYPE_OBJECT));
    for (GType iface :
         {ATK_TYPE_TEXT, ATK_TYPE_VALUE, ATK_TYPE_COMPONENT, ATK_TYPE_ACTION, ATK_TYPE_SELECTION,
          ATK_TYPE_TABLE, ATK_TYPE_DOCUMENT, ATK_TYPE_WINDOW, ATK_TYPE_HYPERTEXT})
        g_type_default_interface_unref(g_type_default_interface_ref(iface));
    // This reference is kept on purpose of the overrides: they are written into the class itself
    // and have to last as long as the bridge may call them.
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = padloom_root;
    util->get_toolkit_name = toolkit_name;
    util->get_toolkit_version = toolkit_version;
    util->add_global_event_listener = add_listener;
    util->remove_global_event_listener = remove_listener;
}

// Names a widget across frames by its id and role, with `occurrence` telling apart nodes that
// share both. The role starts at bit 8, the id at bit 16 and the occurrence at bit 40: id 3
// contributes 196608, and a second node like it flips bit 40 on top.
std::uint64_t key_of(const AccessibleNode& node, unsigned occurrence) {
    return (static_cast<std::uint64_t>(node.id) << 16) ^
           (static_cast<std::uint64_t>(node.role) << 8) ^
           (static_cast<std::uint64_t>(occurrence) << 40);
}

// Puts the unwritten mark into words for tools that do not read the attribute. Whoever changes
// when the mark appears must also see that `apply` sends the description again.
std::string description_of(const AccessibleNode& node) {
    if (!(node.states & STATE_NOT_WRITTEN)) return node.description;
    return node.description.empty() ? "Differs from the unit."
                                    : "Differs from the unit. " + node.description;
}

// `changed` is the old states XOR the new, so only flipped bits are announced, each with its new
// value.
void announce_state_changes(AtkObject* object, std::uint16_t changed, std::uint16_t now) {
    for (auto [ours, theirs] : STATES)
        if (changed & ours) atk_object_notify_state_change(object, theirs, (now & ours) != 0);
}

} // namespace

// Works in a fixed order: match nodes to elements, link the tree, retire what is left over, store
// the new frame, then signal additions, moves and changes. Signals may make a listener ask back
// through the callbacks, so those last ones go out when the whole new tree stands.
void AccessibilityBus::Impl::apply(AccessibleFrame frame, WindowPlace where) {
    place = where;
    const bool marked_before = shown.not_written;
    // The new order, each node with the element it had, or a new one.
    std::unordered_map<std::uint64_t, unsigned> seen;
    std::vector<Element*> now_order;
    now_order.reserve(frame.nodes.size());
    std::unordered_map<std::uint64_t, Element*> now_elements;
    std::vector<std::pair<Element*, AccessibleNode>> updated; // element, its old node
    std::vector<Element*> added;
    for (std::size_t i = 0; i < frame.nodes.size(); ++i) {
        const AccessibleNode& node = frame.nodes[i];
        // Counts earlier nodes of the same id and role. Three alike get occurrences 0, 1 and 2; if
        // one goes away, the remaining two take over elements 0 and 1, and element 2 is retired.
        const std::uint64_t key = key_of(node, seen[key_of(node, 0)]++);
        Element* element = nullptr;
        // A node whose kind has changed gets a new object even though its key matches. The old
        // element then stays in `elements` and is retired below.
        if (auto found = elements.find(key);
            found != elements.end() && kind_of(found->second->node) == kind_of(node)) {
            element = found->second;
            // Taking each match out of the map leaves exactly the vanished widgets in it for the
            // retiring loop.
            elements.erase(found);
            // The old node is copied before it is overwritten below; the change signals compare
            // the two.
            updated.emplace_back(element, element->node);
        } else {
            element = new Element;
            element->object = ATK_OBJECT(g_object_new(widget_type(kind_of(node)), nullptr));
            reinterpret_cast<PadloomAccessible*>(element->object)->element = element;
            added.push_back(element);
        }
        element->node = node;
        now_order.push_back(element);
        now_elements.emplace(key, element);
    }
    // Each node under the window or its container, in the frame's order.
    top.clear();
    // Emptied for all elements before any is linked, since a parent may come later in the frame
    // than its child and would otherwise lose what was just added.
    for (Element* element : now_order) element->children.clear();
    std::vector<AtkObject*> old_parents;
    old_parents.reserve(now_order.size());
    for (Element* element : now_order) {
        old_parents.push_back(element->parent);
        // An index into this frame's nodes, negative for a child of the window. It has to lie
        // within the frame, as it is used unchecked below.
        const std::int32_t parent = element->node.parent;
        std::vector<Element*>& siblings =
            parent < 0 ? top : now_order[static_cast<std::size_t>(parent)]->children;
        element->index = siblings.size();
        element->parent = parent < 0 ? window : now_order[static_cast<std::size_t>(parent)]->object;
        siblings.push_back(element);
    }
    // What is left of the old elements is gone.
    for (auto& [key, element] : elements) {
        // The linking loop did not visit these elements, so `index` and `parent` still say where
        // the widget was in the last frame, which is what the removal signal has to tell.
        const auto index = static_cast<guint>(element->index);
        // Cut before the signals go out: from here on the object answers as DEFUNCT, without
        // children, and no callback can reach the element deleted below.
        reinterpret_cast<PadloomAccessible*>(element->object)->element = nullptr;
        g_signal_emit_by_name(element->parent, "children-changed::remove", index, element->object);
        atk_object_notify_state_change(element->object, ATK_STATE_DEFUNCT, TRUE);
        // Drops the program's own reference. A tool's reference can keep the object alive after
        // this, but no longer its element.
        g_object_unref(element->object);
        delete element;
    }
    elements = std::move(now_elements);
    order = std::move(now_order);
    shown = std::move(frame);

    for (Element* element : added) {
        AtkObject* object = element->object;
        // Parent, role and name are set before the parent announces the child, so a listener that
        // looks at it at once finds it complete.
        atk_object_set_parent(object, element->parent);
        atk_object_set_role(object, atk_role(element->node.role));
        atk_object_set_name(object, element->node.name.c_str());
        atk_object_set_description(object, description_of(element->node).c_str());
        g_signal_emit_by_name(element->parent, "children-changed::add",
                              static_cast<guint>(element->index), object);
        if (element->node.states & STATE_FOCUSED)
            atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
    }
    for (std::size_t i = 0; i < order.size(); ++i)
        if (old_parents[i] && old_parents[i] != order[i]->parent)
            atk_object_set_parent(order[i]->object, order[i]->parent);
    // Widgets that were there before: each property is sent only if it differs, so an unchanged
    // screen stays quiet on the bus.
    for (auto& [element, old] : updated) {
        AtkObject* object = element->object;
        const AccessibleNode& node = element->node;
        if (old == node) continue;
        if (old.name != node.name) atk_object_set_name(object, node.name.c_str());
        // The mark is part of the spoken description, so a flip of STATE_NOT_WRITTEN counts as a
        // change even when the node's own description is the same.
        if (old.description != node.description || (old.states ^ node.states) & STATE_NOT_WRITTEN)
            atk_object_set_description(object, description_of(node).c_str());
        if (old.text != node.text || old.number != node.number ||
            old.has_number != node.has_number || old.min != node.min || old.max != node.max) {
            if (kind_of(node) == 1) {
                g_object_notify(G_OBJECT(object), "accessible-value");
                g_signal_emit_by_name(object, "value-changed", static_cast<gdouble>(node.number),
                                      node.text.c_str());
            } else if (kind_of(node) == 2) {
                // No attempt to find the part that changed: the whole old text is removed and the
                // whole new one inserted. From "12" to "120" this sends a removal of 2 characters
                // at 0, then an insertion of 3 at 0.
                g_signal_emit_by_name(object, "text-remove", 0,
                                      static_cast<gint>(g_utf8_strlen(old.text.c_str(), -1)),
                                      old.text.c_str());
                g_signal_emit_by_name(object, "text-insert", 0,
                                      static_cast<gint>(g_utf8_strlen(node.text.c_str(), -1)),
                                      node.text.c_str());
            } else {
                g_object_notify(G_OBJECT(object), "accessible-value");
            }
        }
        announce_state_changes(object, old.states ^ node.states, node.states);
    }
    // The window is not among the elements, so its mark is compared by hand with the value saved
    // at the top.
    if (marked_before != shown.not_written) {
        atk_object_set_description(window, shown.not_written ? "Not written to the unit." : "");
    }
}

// Returns null when there is to be no bus, which callers must expect. A result that is not null
// may still fail later: the bridge is looked for on the new thread, and `publish` returns false
// until it is found.
std::unique_ptr<AccessibilityBus> AccessibilityBus::start(std::function<void()> wake) {
    // Only the exact value "1" turns the bridge off; "0" or an empty value does not.
    if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0)
        return nullptr;
    // Without a session bus there is no accessibility bus to find.
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session || !*session) return nullptr;
    if (the_bus) return nullptr; // one per process: the bridge is
    auto impl = std::make_unique<Impl>();
    impl->wake = std::move(wake);
    impl->context = g_main_context_new();
    impl->loop = g_main_loop_new(impl->context, FALSE);
    // Set before the thread starts, since the hooks and the root lookup on that thread go through
    // it.
    the_bus = impl.get();
    // Started in the background: finding the bus must not hold up the first frame,
    // and frames are handed over once it is found.
    Impl* bus = impl.get();
    impl->thread = std::thread([bus] {
        // Makes GLib code on this thread that asks for the default context of its thread get this
        // one, and so has to come before the bridge is set up.
        g_main_context_push_thread_default(bus->context);
        hook_atk();
        bus->root = ATK_OBJECT(g_object_new(container_type(), nullptr));
        reinterpret_cast<PadloomContainer*>(bus->root)->is_window = false;
        atk_object_set_role(bus->root, ATK_ROLE_APPLICATION);
        atk_object_set_name(bus->root, "Padloom");
        // Both objects are made before the bridge starts, which may ask for the root and its
        // children at once.
        bus->window = ATK_OBJECT(g_object_new(container_type(), nullptr));
        reinterpret_cast<PadloomContainer*>(bus->window)->is_window = true;
        atk_object_set_role(bus->window, ATK_ROLE_FRAME);
        atk_object_set_name(bus->window, "Padloom");
        atk_object_set_parent(bus->window, bus->root);
        g_set_prgname("padloom");
        g_set_application_name("Padloom");
        const int code = atk_bridge_adaptor_init(nullptr, nullptr);
        // Moves the bridge's connection onto this thread's context, away from the
        // default one that GTK's dialogs run on.
        if (code == 0) atk_bridge_set_event_context(bus->context);
        // Set last: as soon as the window's thread reads RUNNING, it may queue frames for the
        // objects made above.
        bus->state = code == 0 ? Impl::RUNNING : Impl::FAILED;
        if (code != 0) return;
        g_main_loop_run(bus->loop);
        atk_bridge_adaptor_cleanup();
    });
    return std::unique_ptr<AccessibilityBus>(new AccessibilityBus(std::move(impl)));
}

AccessibilityBus::AccessibilityBus(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Must not run on the bus's thread, which it waits for. If the bridge failed, that thread has
// already ended, the queued call is simply not run and the join returns.
AccessibilityBus::~AccessibilityBus() {
    // Run by the loop, once it runs: a bus still being found is left when found.
    g_main_context_invoke(
        impl_->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        impl_->loop);
    impl_->thread.join();
    the_bus = nullptr;
    // The objects stay: ATK may still hold them, and the process is ending.
}

// Called on the window's thread. True when a frame was handed over, false when the bridge is not
// running or nothing has changed since the last one sent.
bool AccessibilityBus::publish(const std::vector<ExposedItem>& items, int x, int y,
                               float pixels_per_point) {
    Impl& bus = *impl_;
    if (bus.state != Impl::RUNNING) return false;
    const WindowPlace where{x, y, pixels_per_point};
    // Compared with what was last sent, which is recorded only while running, so what is on screen
    // when the bridge comes up is still sent. Moving the window counts as a change, because
    // extents depend on it.
    if (items == bus.sent_items && where == bus.sent_place) return false;
    bus.sent_items = items;
    bus.sent_place = where;
    accessible_frame_from(items, bus.building);
    {
        std::lock_guard lock(bus.mutex);
        bus.pending.emplace(bus.building, where);
    }
    // Queued for the bus's thread, one call per frame. If two frames are published before it gets
    // there, the first call applies the newer and the second finds `pending` empty.
    g_main_context_invoke(
        bus.context,
        [](gpointer data) -> gboolean {
            static_cast<Impl*>(data)->apply_pending();
            return G_SOURCE_REMOVE;
        },
        &bus);
    return true;
}

void AccessibilityBus::Impl::apply_pending() {
    if (lent) return; // taken when the dialog is closed
    std::optional<std::pair<AccessibleFrame, WindowPlace>> frame;
    {
        std::lock_guard lock(mutex);
        // Taken out under the lock and applied without it, so the window's thread can publish
        // again while signals are being sent.
        frame.swap(pending);
    }
    if (frame) apply(std::move(frame->first), frame->second);
}

void AccessibilityBus::Impl::lend(bool open) {
    if (open == lent) return;
    if (open) {
        // Set before the bridge moves, so that `on_this_thread` already goes by the default
        // context when the first call is served there.
        lent = true;
        atk_bridge_set_event_context(g_main_context_default());
        // Once GTK's dialog runs its loop, its windows are announced as the
        // application's, on GTK's thread.
        g_idle_add(
            [](gpointer) -> gboolean {
                const std::vector<AtkObject*> windows = gtk_windows();
                // Announced from 1 on, matching `container_child`, where 0 is the program's own
                // window.
                for (std::size_t i = 0; i < windows.size(); ++i)
                    g_signal_emit_by_name(the_bus->root, "children-changed::add",
                                          static_cast<guint>(i + 1), windows[i]);
                return G_SOURCE_REMOVE;
            },
            nullptr);
    } else {
        // Taken back on this thread; GTK's thread has left its dialog's loop.
        atk_bridge_set_event_context(context);
        // Cleared before `apply_pending`, which returns at once while `lent` is set, and whose
        // signals `on_this_thread` would hold back on this thread. This brings in the latest frame
        // published during the dialog.
        lent = false;
        apply_pending();
    }
}

// Called on the window's thread with the present state, as often as it likes; only a change is
// passed to `lend`, which has to run on the bus's thread.
void AccessibilityBus::Impl::tell_dialog(bool open) {
    if (open == dialog_told) return;
    dialog_told = open;
    g_main_context_invoke(
        context,
        open ? +[](gpointer data) -> gboolean {
            static_cast<Impl*>(data)->lend(true);
            return G_SOURCE_REMOVE;
        }
             : +[](gpointer data) -> gboolean {
                   static_cast<Impl*>(data)->lend(false);
                   return G_SOURCE_REMOVE;
               },
        this);
}

// To be called regularly on the window's thread: it passes on the dialog's state, publishes the
// widgets and plays the waiting requests into `input`, in the order they were made.
void AccessibilityBus::serve(GLFWwindow* window, bool dialog_open,
                             const std::function<void(const InputEvent&)>& input) {
    Impl& bus = *impl_;
    // Skipped until the bridge runs. A dialog opened before that is told at the first call
    // afterwards, as `dialog_told` is still false.
    if (bus.state == Impl::RUNNING) bus.tell_dialog(dialog_open);
    WindowPlace where;
    glfwGetWindowPos(window, &where.x, &where.y);
    // Window pixels per point, as the widget list's text counts them.
    where.pixels_per_point = ImGui::GetIO().DisplayFramebufferScale.x;
    publish(exposed_items(), where.x, where.y, where.pixels_per_point);
    std::vector<Request> taken;
    {
        std::lock_guard lock(bus.mutex);
        if (bus.requests.empty()) return;
        // Swapped out so that `input` is called without the lock, and a request made meanwhile
        // waits for the next call.
        taken.swap(bus.requests);
    }
    for (const Request& r : taken) {
        // Back from points to window pixels: a centre at 100 points with 1.5 pixels per point is
        // clicked at 150.
        const double x = r.x * where.pixels_per_point, y = r.y * where.pixels_per_point;
        // The move comes first, so that the press finds the pointer over the widget.
        input(pointer_event(x, y));
        InputEvent press = mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        // mouse_button_event leaves `arrived` at 0, and ClickCounter tells single from double
        // clicks by that time.
        press.arrived = glfwGetTime();
        input(press);
        input(mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0));
        if (r.kind == Request::Kind::Number) {
            // The click starts typing; what the field holds is replaced.
            input(key_event(GLFW_KEY_A, 0, GLFW_PRESS, GLFW_MOD_CONTROL));
            input(key_event(GLFW_KEY_A, 0, GLFW_RELEASE, GLFW_MOD_CONTROL));
            // One character event per digit or sign: -12 is typed as "-", "1", "2", and Enter then
            // confirms it.
            for (char c : std::to_string(r.number))
                input(char_event(static_cast<unsigned char>(c)));
            input(key_event(GLFW_KEY_ENTER, 0, GLFW_PRESS, 0));
            input(key_event(GLFW_KEY_ENTER, 0, GLFW_RELEASE, 0));
        }
    }
}

} // namespace padloom
