# Writes the text of INPUT as a 0-terminated C++ array of bytes named NAME to OUTPUT: a
# personality compiled into the engine (cmake -DINPUT=... -DNAME=... -DOUTPUT=... -P embed_text.cmake).
# The bytes are written as numbers, so that no character of the text needs quoting.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
string(REGEX REPLACE "((0x..,){40})" "\\1\n" hex "${hex}")
file(WRITE "${OUTPUT}.new"
     "// Made by cmake/embed_text.cmake from ${INPUT}; not to be edited.\n"
     "extern const unsigned char ${NAME}[] = {\n${hex}0x00};\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
