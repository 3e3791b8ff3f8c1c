# Turns the built-in catalog (JSON) into a C++ source, so the native tools and the WebAssembly core
# carry the same list without reading files at run time. Run as: cmake -DINPUT=… -DOUTPUT=… -P this.
file(READ "${INPUT}" text)
set(delimiter "tarvelcatalog")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter )${delimiter}\"")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from assets/catalog/builtin.json at build time; edit the JSON, not this file.\n"
  "#include \"catalog/catalog.h\"\n\n"
  "namespace tarvel {\n\n"
  "std::string_view builtinCatalogText() {\n"
  "  static constexpr std::string_view text = R\"${delimiter}(" "${text}" ")${delimiter}\";\n"
  "  return text;\n"
  "}\n\n"
  "}  // namespace tarvel\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
