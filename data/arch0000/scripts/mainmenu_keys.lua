-- The main menu's own keys (the group MainMenu/KEYS of the key binder), bound
-- while the menu is shown: Escape closes the dialog open over the menu, Enter
-- confirms the load dialog.
begin_group ("MainMenu/KEYS")
bind_key (KC_ESCAPE, 'main_menu_command ("CloseVisibleWindow")', 0)
bind_key (KC_RETURN, 'main_menu_command ("OkVisibleWindow")', 0)
end_group ()
