# The names of the items of the graphs' picture menus: list base + i names
# item i + 1 of the menu built from base (the menu shows its icon family
# base + i beside it). A missing list leaves the item without a name.

# Point style (base 5600): item n is point style n - 1; 0 draws no marker,
# 1 to 3 are not used.
resource 'STR#' 5600 strings { "No Marker" }
resource 'STR#' 5604 strings { "Circle" }
resource 'STR#' 5605 strings { "Filled Circle" }
resource 'STR#' 5606 strings { "Thick Circle" }
resource 'STR#' 5607 strings { "Circle with Dot" }
resource 'STR#' 5608 strings { "Square" }
resource 'STR#' 5609 strings { "Filled Square" }
resource 'STR#' 5610 strings { "Thick Square" }
resource 'STR#' 5611 strings { "Square with Dot" }
resource 'STR#' 5612 strings { "Small Filled Square" }
resource 'STR#' 5613 strings { "Dot" }
resource 'STR#' 5614 strings { "Plus" }
resource 'STR#' 5615 strings { "Small Plus" }
resource 'STR#' 5616 strings { "Cross" }
resource 'STR#' 5617 strings { "Small Cross" }
resource 'STR#' 5618 strings { "Diamond" }
resource 'STR#' 5619 strings { "Small Square" }

# A chart's update mode (base 3512): item 1 strip, 2 scope, 3 sweep.
resource 'STR#' 3512 strings { "Strip Chart" }
resource 'STR#' 3513 strings { "Scope Chart" }
resource 'STR#' 3514 strings { "Sweep Chart" }

# A cursor's hair style (base 5640): item n is hair style n - 1, three
# times the horizontal hair plus the vertical (0 none, 1 short, 2 full).
resource 'STR#' 5640 strings { "No Hairs" }
resource 'STR#' 5641 strings { "Short Vertical" }
resource 'STR#' 5642 strings { "Full Vertical" }
resource 'STR#' 5643 strings { "Short Horizontal" }
resource 'STR#' 5644 strings { "Short Cross" }
resource 'STR#' 5645 strings { "Short Horizontal, Full Vertical" }
resource 'STR#' 5646 strings { "Full Horizontal" }
resource 'STR#' 5647 strings { "Full Horizontal, Short Vertical" }
resource 'STR#' 5648 strings { "Full Cross" }

# The graph palette's zoom tools (base 5660): item k selects tool k + 1,
# item 4 undoes the last zoom.
resource 'STR#' 5660 strings { "Zoom Rectangle" }
resource 'STR#' 5661 strings { "Zoom X" }
resource 'STR#' 5662 strings { "Zoom Y" }
resource 'STR#' 5663 strings { "Undo Zoom" }
resource 'STR#' 5664 strings { "Zoom In" }
resource 'STR#' 5665 strings { "Zoom Out" }

# Common plots (base 5770): item n is the preset look n - 1.
resource 'STR#' 5770 strings { "Line" }
resource 'STR#' 5771 strings { "Points" }
resource 'STR#' 5772 strings { "Line and Points" }
resource 'STR#' 5773 strings { "Filled to Zero" }
resource 'STR#' 5774 strings { "Line Bars" }
resource 'STR#' 5775 strings { "Bars" }

# Bar plots (base 5790): item 1 no bars; items 4 to 6 vertical and 7 to 9
# horizontal bars, each as lines, narrow and full-width bars.
resource 'STR#' 5790 strings { "No Bars" }
resource 'STR#' 5793 strings { "Vertical Lines" }
resource 'STR#' 5794 strings { "Narrow Vertical Bars" }
resource 'STR#' 5795 strings { "Vertical Bars" }
resource 'STR#' 5796 strings { "Horizontal Lines" }
resource 'STR#' 5797 strings { "Narrow Horizontal Bars" }
resource 'STR#' 5798 strings { "Horizontal Bars" }

# Interpolation (base 5800): item n is interpolation n - 1.
resource 'STR#' 5800 strings { "No Interpolation" }
resource 'STR#' 5801 strings { "Steps, Vertical First" }
resource 'STR#' 5802 strings { "Lines" }
resource 'STR#' 5803 strings { "Steps, Horizontal First" }
