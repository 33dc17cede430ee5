# Script records of objects made on panels at run time.

# A new free label: a transparent label without image whose width and
# height follow its text, in the application font (predefined font 0),
# empty. 128 is the label of panels, 133 the label of the clipboard VI's.
resource 'Labl' 128 name "_New label" record {
    uint32 0x60000                  # flags: width and height follow the text
    int16 0  int16 0  int16 0       # part id, master part, attachment
    int16 0
    int16 0  int16 0  int16 16  int16 40    # image bounds
    uint32 0x1000000                # colour 1: none
    uint32 0x1000000                # colour 2: none
    uint32 0                        # text colour: black
    int32 0  int32 0                # image: none
    int16 2  int16 2  int16 2  int16 2      # text insets
    int32 0                         # text mode
    uint8 1  uint8 0  uint8 0  uint8 0      # font: predefined font 0
    int32 0                         # text length
}
resource 'Labl' 133 name "_New clipboard label" record {
    uint32 0x60000
    int16 0  int16 0  int16 0
    int16 0
    int16 0  int16 0  int16 16  int16 40
    uint32 0x1000000
    uint32 0x1000000
    uint32 0
    int32 0  int32 0
    int16 2  int16 2  int16 2  int16 2
    int32 0
    uint8 1  uint8 0  uint8 0  uint8 0
    int32 0
}
