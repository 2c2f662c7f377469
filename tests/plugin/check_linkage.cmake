# Fails unless LIBRARY exports the six entry points and nothing else, and needs no library but the
# system's own and the language's run time. Run with cmake -P, given LIBRARY, WINDOWS and OBJDUMP.

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)

if(WINDOWS)
  string(REGEX MATCH "Ordinal/Name Pointer. Table[^\n]*(\n\t[^\n]+)+" table "${headers}")
  string(REGEX MATCHALL "[^ \n]+\n" exports "${table}\n")
  list(POP_FRONT exports)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
  set(allowed " (KERNEL32|msvcrt)\\.dll$")
else()
  execute_process(COMMAND ${OBJDUMP} -T ${LIBRARY} OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\n[0-9a-f]+ [^\n]+" exports "${table}")
  list(FILTER exports EXCLUDE REGEX "\\*UND\\*")
  list(TRANSFORM exports REPLACE ".* " "")
  string(REGEX MATCHALL "NEEDED +[^\n]+" imports "${headers}")
  set(allowed " (libc|libm|libgcc_s|libstdc\\+\\+|ld-linux-x86-64)\\.so")
endif()

list(TRANSFORM exports STRIP)
list(SORT exports)
set(entry_points
  QJX2CanUnloadNow QJX2GetClassFactory QJX2RegisterComponent QJX2RegisterPlugin
  QJX2Shutdown QJX2Startup)
if(NOT exports STREQUAL entry_points)
  message(FATAL_ERROR "The plug-in exports: ${exports}")
endif()

set(strangers ${imports})
list(FILTER strangers EXCLUDE REGEX "${allowed}")
if(strangers OR NOT imports)
  message(FATAL_ERROR "The plug-in imports: ${imports}")
endif()
