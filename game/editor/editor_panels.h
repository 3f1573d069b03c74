// The record lists of the editor and the pages they pair with. The pages' own controls are built
// by each page's code; the host and list behaviour here is what every page relies on.
#pragma once
#include "editor/record_list.h"
#include "editor/scene_pages.h"
#include "editor/box_page.h"
#include "editor/char_pages.h"
#include "editor/item_pages.h"
#include "editor/table_pages.h"
