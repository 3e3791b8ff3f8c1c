# Turns the built-in templates (assets/templates: the registry and one command script per template)
# into a C++ source, so the CLI, the tests and the WebAssembly core carry the same scripts without
# reading files at run time. Run as: cmake -DINPUT_DIR=… -DOUTPUT=… -P this.
file(GLOB files RELATIVE "${INPUT_DIR}" "${INPUT_DIR}/*.script" "${INPUT_DIR}/templates.json")
list(SORT files)
set(delimiter "tarveltemplate")
set(body "")
foreach(name ${files})
  file(READ "${INPUT_DIR}/${name}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name} contains the raw-string delimiter )${delimiter}\"")
  endif()
  string(APPEND body "      {\"${name}\", R\"${delimiter}(" "${text}" ")${delimiter}\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from assets/templates at build time; edit the scripts, not this file.\n"
  "#include \"templates/template_files.h\"\n\n"
  "namespace tarvel::templates {\n\n"
  "const std::vector<TemplateFile>& builtinTemplateFiles() {\n"
  "  static const std::vector<TemplateFile> files = {\n"
  "${body}"
  "  };\n"
  "  return files;\n"
  "}\n\n"
  "}  // namespace tarvel::templates\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
