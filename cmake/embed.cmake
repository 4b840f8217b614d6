# Writes the bytes of INPUT as a C++ array, BuiltInNetworkBytes with BuiltInNetworkSize, to OUTPUT:
# the network compiled into the engine (cmake -DINPUT=... -DOUTPUT=... -P embed.cmake).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
# Forty bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
string(REGEX REPLACE "((0x..,){40})" "\\1\n" hex "${hex}")
file(WRITE "${OUTPUT}.new"
     "// Made by cmake/embed.cmake from ${INPUT}; not to be edited.\n"
     "#include <cstddef>\n\n"
     "alignas(64) extern const unsigned char BuiltInNetworkBytes[] = {\n${hex}\n};\n"
     "extern const size_t BuiltInNetworkSize = ${bytes};\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
