-- The campaign's windows: what their buttons do.  The game calls each
-- button's function with the window's script object.

-- The base window's page name, by which get_gui_page finds the window.
base_page = "base_page"

-- The base window's pages, each with its panel and the button showing it.
sl_base_pages = {
    {page = "Formations", panel = "SL/Base/Pages/Formations"},
    {page = "Store", panel = "SL/Base/Pages/Store"},
    {page = "People", panel = "SL/Base/Pages/People"},
    {page = "Building", panel = "SL/Base/Pages/Building"},
    {page = "Info", panel = "SL/Base/Pages/Info"},
}

-- Shows the page's panel alone and makes it the window's page.
function sl_base_show_page (window, page)
    for _, entry in ipairs (sl_base_pages) do
        local panel = ge_get (entry.panel)
        if panel then
            if entry.page == page then
                panel:show ()
            else
                panel:hide ()
            end
        end
    end
    window:set_active_page (page)
end

function sl_base_formations_btn (window)
    sl_base_show_page (window, "Formations")
end

function sl_base_materials_btn (window)
    sl_base_show_page (window, "Store")
end

function sl_base_people_btn (window)
    sl_base_show_page (window, "People")
end

function sl_base_building_btn (window)
    sl_base_show_page (window, "Building")
end

function sl_base_info_btn (window)
    sl_base_show_page (window, "Info")
end

function sl_base_close_btn (window)
    window:hide ()
end

-- Called with the window's object by its button, without one by F1 and the
-- first visit of a page.
function sl_base_help_btn (window)
    local base_window = window or sl_get_base_control_gui ()
    if base_window then
        base_window:show_help ()
    end
end

function sl_base_tactic_btn (window)
    sl_base_tactic_btn_go ()
end
