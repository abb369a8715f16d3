# The replay viewer's script files, in the order they are joined (each uses only
# what the files before it declare): the rules, the game's data decoded, its
# turns, the view, the animation, the chart and the controls. A page that shows
# games puts its own files after them (bundle_page_script.cmake joins them).
set(GLIMMO_VIEWER_SCRIPTS rules decode turns view animation chart controls)
list(TRANSFORM GLIMMO_VIEWER_SCRIPTS PREPEND ${CMAKE_CURRENT_LIST_DIR}/assets/)
list(TRANSFORM GLIMMO_VIEWER_SCRIPTS APPEND .js)
set(GLIMMO_BUNDLE_PAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/bundle_page_script.cmake)
