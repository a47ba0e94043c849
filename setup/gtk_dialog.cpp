/*
 * Builds the dialog's widgets from the template and keeps them in a map by control id, so that
 * SetupDialog can read and change them through the DialogWindow methods without knowing GTK. Run
 * fixes the order: Build creates the widgets, Init_Dialog fills them, and only then is the window
 * shown and the main loop entered. From there the signal handlers turn clicks, keys and the
 * closing of the window into calls of Dialog.Command or Dialog.Close, which end the loop through
 * Post_Quit. GTK must be initialised before any of this runs.
 */
#include "setup/gtk_dialog.h"

#include <gtk/gtk.h>

#include <cstring>
#include <map>

namespace hxsetup {

namespace {

// The settings file holds bytes of the Windows code page; its first 256 code
// points stand in for them, and anything else typed becomes '?', which no
// field accepts.
std::string Bytes_To_Utf8(const std::string& bytes)
{
    std::string text;
    // The bytes are taken as unsigned: as negative chars, those from 0x80 up would pass the ASCII
    // test below.
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            text += char(c);
        } else {
            // Two bytes are enough for 0x80 to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29
            // = 0xA9.
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::string Utf8_To_Bytes(const char* text)
{
    std::string bytes;
    // Steps by whole characters, so a character of several UTF-8 bytes gives one byte in the
    // result. A null text gives an empty string.
    for (const char* at = text; at && *at; at = g_utf8_next_char(at)) {
        gunichar c = g_utf8_get_char(at);
        bytes += c < 0x100 ? char(c) : '?';
    }
    return bytes;
}

// A size request is only a minimum in GTK, so a theme's own minimum height and padding could push
// entries and buttons beyond their place in the template.
const char* const Style =
    "entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
    "button { min-height: 0; padding-top: 0; padding-bottom: 0; }\n";

// Holds a reference to the SetupDialog, which must outlive it. The signal handlers get this object
// as their data pointer, so it must also stay in place while the widgets live.
class GtkDialogWindow : public DialogWindow {
public:
    explicit GtkDialogWindow(SetupDialog& dialog) : Dialog(dialog) {}

    // Destroying the window takes its child widgets with it. NoResolution was never put into a
    // container, so its reference is dropped separately. Both are null if Build never ran.
    ~GtkDialogWindow() override
    {
        if (Window) gtk_widget_destroy(Window);
        if (NoResolution) g_object_unref(NoResolution);
    }

    int Run()
    {
        Build();
        // Init_Dialog answers true when it leaves the choice of focus to the window; the first tab
        // stop then gets it.
        if (Dialog.Init_Dialog(*this)) Set_Focus(Next_Tab_Stop(0));
        gtk_widget_show_all(Window);
        // A quit posted before this point finds no loop to end, so the loop must not be entered at
        // all.
        if (!Quit) gtk_main();
        return QuitCode;
    }

    void Check_Button(int id, bool on) override
    {
        GtkWidget* button = Widget(id);
        if (!button) return;
        // A radio group always has one member on; the hidden one stands for "neither".
        if (!on && GTK_IS_RADIO_BUTTON(button) && NoResolution) {
            // Only a button that is on hands over to the hidden one; otherwise switching off one
            // choice would undo the other. With Resolution=0, the 400 button is switched on first,
            // then the 480 button is switched off: it is not active, so 400 stays on.
            if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)))
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(NoResolution), TRUE);
            return;
        }
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), on);
    }

    bool Is_Button_Checked(int id) const override
    {
        GtkWidget* button = Widget(id);
        return button && GTK_IS_TOGGLE_BUTTON(button) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button));
    }

    void Set_Item_Text(int id, const std::string& text) override
    {
        GtkWidget* entry = Widget(id);
        if (entry && GTK_IS_ENTRY(entry)) gtk_entry_set_text(GTK_ENTRY(entry), Bytes_To_Utf8(text).c_str());
    }

    std::string Get_Item_Text(int id) const override
    {
        GtkWidget* entry = Widget(id);
        if (!entry || !GTK_IS_ENTRY(entry)) return std::string();
        return Utf8_To_Bytes(gtk_entry_get_text(GTK_ENTRY(entry)));
    }

    // The handler is connected on the first call for an entry, and later calls only change the
    // number. Text set before that call is not limited, which is why Init_Dialog fills the fields
    // first.
    void Limit_Text(int id, int characters) override
    {
        GtkWidget* entry = Widget(id);
        if (!entry || !GTK_IS_ENTRY(entry)) return;
        // Not gtk_entry_set_max_length: that would cut a longer value read from the file.
        if (Limits.find(id) == Limits.end()) g_signal_connect(entry, "insert-text", G_CALLBACK(On_Insert_Text), this);
        Limits[id] = characters;
    }

    // Answers 0 when nothing has the focus or the focused widget has no id, which Next_Tab_Stop
    // takes as "from nowhere".
    int Focus() const override
    {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(Window));
        for (const auto& [id, widget] : Widgets) {
            if (widget == focus) return id;
        }
        return 0;
    }

    void Set_Focus(int id) override
    {
        if (GtkWidget* widget = Widget(id)) gtk_widget_grab_focus(widget);
    }

    void Next_Control() override { Set_Focus(Next_Tab_Stop(Focus())); }

    void Warning_Box(const char* caption, const char* text) override
    {
        // Built by hand: the stock message dialog no longer shows its icon.
        GtkWidget* box =
            gtk_dialog_new_with_buttons(caption, GTK_WINDOW(Window), GTK_DIALOG_MODAL, "OK", GTK_RESPONSE_OK, nullptr);
        gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
        gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        gtk_container_set_border_width(GTK_CONTAINER(row), 12);
        GtkWidget* icon = gtk_image_new_from_icon_name("dialog-warning", GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(icon, GTK_ALIGN_START);
        GtkWidget* label = gtk_label_new(Bytes_To_Utf8(text).c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(box))), row);
        gtk_widget_show_all(row);
        // Blocks in a nested loop until the box is answered, so a caller can set the focus right
        // afterwards. The box is not destroyed by this call and has to be destroyed below.
        gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
    }

    void Post_Quit(int code) override
    {
        QuitCode = code;
        // gtk_main_quit is valid only while a loop runs. A second call changes the code but does
        // not quit again.
        if (!Quit && gtk_main_level() > 0) gtk_main_quit();
        Quit = true;
    }

    // Only hides the window: this can run inside a handler of one of its widgets, so destruction
    // waits for the destructor.
    void End_Dialog(int) override { gtk_widget_hide(Window); }

private:
    GtkWidget* Widget(int id) const
    {
        auto found = Widgets.find(id);
        return found == Widgets.end() ? nullptr : found->second;
    }

    void Build()
    {
        const DialogTemplate& layout = Setup_Template();
        Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(Window), layout.Caption);
        gtk_window_set_resizable(GTK_WINDOW(Window), FALSE);
        gtk_window_set_type_hint(GTK_WINDOW(Window), GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_set_position(GTK_WINDOW(Window), GTK_WIN_POS_CENTER);
        g_signal_connect(Window, "delete-event", G_CALLBACK(On_Delete), this);
        g_signal_connect(Window, "key-press-event", G_CALLBACK(On_Key), this);

        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, Style, -1, nullptr);
        // The style applies to the whole screen, so the warning box gets it too. The screen keeps
        // its own reference to the provider, and ours can go.
        gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(Window), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);

        // Dialog units follow the font the dialog is drawn in.
        PangoLayout* measure =
            gtk_widget_create_pango_layout(Window, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        int width = 0, height = 0;
        pango_layout_get_pixel_size(measure, &width, &height);
        g_object_unref(measure);
        BaseUnits units = Base_Units_From_Font(width, height);

        GtkWidget* fixed = gtk_fixed_new();
        // The client area goes through the same conversion as the controls, so both grow together
        // with the font.
        DialogRect client = Dialog_To_Pixels({0, 0, layout.Width, layout.Height}, units);
        gtk_widget_set_size_request(fixed, client.Width, client.Height);
        gtk_container_add(GTK_CONTAINER(Window), fixed);

        // Must exist before the loop, because every radio button of the template joins its group.
        // It starts out active, so none of the visible ones is on until Check_Button says so.
        // Sinking the floating reference makes it ours, as no container will own it.
        NoResolution = gtk_radio_button_new(nullptr);
        g_object_ref_sink(NoResolution);
        for (std::size_t i = 0; i < layout.ControlCount; ++i) {
            const TemplateControl& control = layout.Controls[i];
            GtkWidget* widget = Make_Control(control);
            DialogRect at = Dialog_To_Pixels(control.Rect, units);
            gtk_widget_set_size_request(widget, at.Width, at.Height);
            gtk_fixed_put(GTK_FIXED(fixed), widget, at.X, at.Y);
            // The static texts share the id 0 and would overwrite each other in the map; besides,
            // 0 has to keep meaning "no control" in Focus.
            if (control.Id != 0) Widgets[control.Id] = widget;
        }
    }

    GtkWidget* Make_Control(const TemplateControl& control)
    {
        GtkWidget* widget = nullptr;
        switch (control.Kind) {
            case ControlKind::GroupBox:
                widget = gtk_frame_new(control.Text);
                break;
            case ControlKind::RadioButton:
                widget = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(NoResolution), control.Text);
                break;
            case ControlKind::CheckBox:
                widget = gtk_check_button_new_with_label(control.Text);
                break;
            case ControlKind::StaticText:
                widget = gtk_label_new(control.Text);
                gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
                gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
                break;
            case ControlKind::EditField:
                widget = gtk_entry_new();
                // An entry asks for a width of many characters by default, which could exceed the
                // template's width; with 1, the size request decides.
                gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
                break;
            case ControlKind::PushButton:
                widget = gtk_button_new_with_label(control.Text);
                // The id travels with the button, so one handler serves every push button.
                g_object_set_data(G_OBJECT(widget), "hxsetup-id", GINT_TO_POINTER(control.Id));
                g_signal_connect(widget, "clicked", G_CALLBACK(On_Clicked), this);
                if (control.Id == IDOK) {
                    // GTK accepts a widget as the window's default only once it can be one, so
                    // this comes first.
                    gtk_widget_set_can_default(widget, TRUE);
                    gtk_window_set_default(GTK_WINDOW(Window), widget);
                }
                break;
        }
        // A control that is no tab stop cannot take the focus by mouse either. The switch handles
        // every ControlKind, so widget is not null here.
        gtk_widget_set_can_focus(widget, control.TabStop);
        return widget;
    }

    static gboolean On_Delete(GtkWidget*, GdkEvent*, gpointer self)
    {
        auto* window = static_cast<GtkDialogWindow*>(self);
        window->Dialog.Close(*window);
        // TRUE keeps GTK from destroying the window, which the destructor still needs.
        return TRUE;
    }

    static void On_Clicked(GtkWidget* button, gpointer self)
    {
        auto* window = static_cast<GtkDialogWindow*>(self);
        // A mouse click gives a focusable button the focus before "clicked" arrives. Command
        // relies on this to tell a press of OK from Enter in another control.
        window->Dialog.Command(*window, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "hxsetup-id")));
    }

    // The dialog manager's keys: Tab walks the template's tab order, Enter is
    // the focused push button or else OK, Escape is Cancel.
    static gboolean On_Key(GtkWidget*, GdkEventKey* event, gpointer self)
    {
        auto* window = static_cast<GtkDialogWindow*>(self);
        // Combinations with Control or Alt are left to GTK. For the keys handled below, TRUE stops
        // GTK from moving the focus or activating a button a second time.
        if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;
        switch (event->keyval) {
            case GDK_KEY_Tab:
            case GDK_KEY_KP_Tab:
            case GDK_KEY_ISO_Left_Tab: {
                // Shift+Tab usually arrives as a key of its own, ISO_Left_Tab; the Shift state
                // covers the other Tab keys.
                bool backwards = event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK);
                window->Set_Focus(Next_Tab_Stop(window->Focus(), backwards));
                return TRUE;
            }
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter: {
                int focus = window->Focus();
                // OK is sent even when the focus is in a field; Command then decides whether to
                // save or just move on.
                window->Dialog.Command(*window, focus == IDCANCEL ? IDCANCEL : IDOK);
                return TRUE;
            }
            case GDK_KEY_Escape:
                window->Dialog.Command(*window, IDCANCEL);
                return TRUE;
            default:
                return FALSE;
        }
    }

    static void On_Insert_Text(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer self)
    {
        auto* window = static_cast<GtkDialogWindow*>(self);
        int id = 0;
        for (const auto& [key, widget] : window->Widgets) {
            if (widget == GTK_WIDGET(editable)) id = key;
        }
        auto limit = window->Limits.find(id);
        if (limit == window->Limits.end()) return;
        // GTK passes a negative length for text that ends at its null.
        if (length < 0) length = int(std::strlen(text));
        // Counted in characters, not bytes. Room is negative when the file held a longer value: 7
        // characters under a limit of 5 give -2, and nothing can be added until some are deleted.
        glong room = limit->second - glong(gtk_entry_get_text_length(GTK_ENTRY(editable)));
        glong wanted = g_utf8_strlen(text, length);
        if (wanted <= room) return;
        // What does not fit is dropped, as a limited edit field drops it.
        g_signal_stop_emission_by_name(editable, "insert-text");
        gtk_widget_error_bell(GTK_WIDGET(editable));
        if (room <= 0) return;
        // With "123" in a field limited to 5, pasting "4567" leaves room for 2, so "45" goes in.
        // The offset is turned into a pointer because the insertion wants its length in bytes.
        const gchar* end = g_utf8_offset_to_pointer(text, room);
        // The shortened insertion emits "insert-text" again; blocking keeps this handler out of
        // it. Position is passed on so that the cursor ends up behind the new text.
        g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(On_Insert_Text), self);
        gtk_editable_insert_text(editable, text, gint(end - text), position);
        g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(On_Insert_Text), self);
    }

    SetupDialog& Dialog;
    GtkWidget* Window = nullptr;
    GtkWidget* NoResolution = nullptr;
    // Borrowed pointers: the widgets belong to the window and are valid until it is destroyed.
    std::map<int, GtkWidget*> Widgets;
    // Most characters per entry; an id that is absent has no limit.
    std::map<int, int> Limits;
    bool Quit = false;
    int QuitCode = 0;
};

}  // namespace

int Run_Gtk_Dialog(SetupDialog& dialog)
{
    // Lives only for this call; its destructor takes the widgets down after the loop has ended.
    GtkDialogWindow window(dialog);
    return window.Run();
}

}  // namespace hxsetup
