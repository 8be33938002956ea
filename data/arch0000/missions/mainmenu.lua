-- The battle behind the main menu: two ships and a fighter of one side in
-- front of the menu's camera.  Nobody fights, so it has no victory check and
-- never ends by itself.
mainmenu_loaded = true
