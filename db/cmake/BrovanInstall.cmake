# Installs the library, its public headers, a CMake package (find_package(Brovan) gives
# Brovan::brovan) and a pkg-config file (brovan). Other library targets, such as a variant
# over the embedded server, join with install(TARGETS <target> EXPORT BrovanTargets ...);
# a command-line tool goes to ${CMAKE_INSTALL_BINDIR} with install(TARGETS <tool> RUNTIME).
include(CMakePackageConfigHelpers)

set(BROVAN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brovan)
set(BROVAN_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/brovan)

install(TARGETS brovan EXPORT BrovanTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Brovan_Runtime
        NAMELINK_COMPONENT Brovan_Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Brovan_Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Brovan_Runtime)

# The headers a user includes, and every header they include; the layout under
# include/brovan is the source tree's, so "db/query.h" reads the same inside and outside.
install(FILES
    ${PROJECT_SOURCE_DIR}/db/brovan.h
    ${PROJECT_SOURCE_DIR}/db/builders.h
    ${PROJECT_SOURCE_DIR}/db/error.h
    ${PROJECT_SOURCE_DIR}/db/field_proxy.h
    ${PROJECT_SOURCE_DIR}/db/literals.h
    ${PROJECT_SOURCE_DIR}/db/prepared.h
    ${PROJECT_SOURCE_DIR}/db/query.h
    ${PROJECT_SOURCE_DIR}/db/name_words.h
    ${PROJECT_SOURCE_DIR}/db/registry.h
    ${PROJECT_SOURCE_DIR}/db/row.h
    ${PROJECT_SOURCE_DIR}/db/row_buffer.h
    ${PROJECT_SOURCE_DIR}/db/secrets.h
    ${PROJECT_SOURCE_DIR}/db/server.h
    ${PROJECT_SOURCE_DIR}/db/switches.h
    ${PROJECT_SOURCE_DIR}/db/transaction.h
    ${PROJECT_SOURCE_DIR}/db/typed_read.h
    ${PROJECT_SOURCE_DIR}/db/value.h
    DESTINATION ${BROVAN_HEADER_DIR}/db COMPONENT Brovan_Development)
install(FILES
    ${PROJECT_SOURCE_DIR}/db/binding/field_desc.h
    ${PROJECT_SOURCE_DIR}/db/binding/handles.h
    ${PROJECT_SOURCE_DIR}/db/binding/mysql_binding.h
    ${PROJECT_SOURCE_DIR}/db/binding/searches.h
    ${PROJECT_SOURCE_DIR}/db/binding/collation.h
    DESTINATION ${BROVAN_HEADER_DIR}/db/binding COMPONENT Brovan_Development)
# Administration: scripts and DBF tables.
install(FILES ${PROJECT_SOURCE_DIR}/db/admin.h ${PROJECT_SOURCE_DIR}/db/script_statements.h
    DESTINATION ${BROVAN_HEADER_DIR}/db COMPONENT Brovan_Development)
install(FILES
    ${PROJECT_SOURCE_DIR}/db/dbf/dbf_aliases.h
    ${PROJECT_SOURCE_DIR}/db/dbf/dbf_field.h
    ${PROJECT_SOURCE_DIR}/db/dbf/dbf_reader.h
    DESTINATION ${BROVAN_HEADER_DIR}/db/dbf COMPONENT Brovan_Development)
# Backup and restore
install(FILES ${PROJECT_SOURCE_DIR}/db/backup.h
    DESTINATION ${BROVAN_HEADER_DIR}/db COMPONENT Brovan_Development)
install(FILES ${PROJECT_SOURCE_DIR}/db/binding/backup_rows.h
    DESTINATION ${BROVAN_HEADER_DIR}/db/binding COMPONENT Brovan_Development)
# Host lists (several servers of a cluster).
install(FILES ${PROJECT_SOURCE_DIR}/db/host_list.h
    DESTINATION ${BROVAN_HEADER_DIR}/db COMPONENT Brovan_Development)
install(FILES ${PROJECT_SOURCE_DIR}/core/date.h
    DESTINATION ${BROVAN_HEADER_DIR}/core COMPONENT Brovan_Development)

install(EXPORT BrovanTargets NAMESPACE Brovan:: DESTINATION ${BROVAN_CMAKE_DIR}
    COMPONENT Brovan_Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/BrovanConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/BrovanConfig.cmake
    INSTALL_DESTINATION ${BROVAN_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/BrovanConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/BrovanConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/BrovanConfigVersion.cmake
    DESTINATION ${BROVAN_CMAKE_DIR} COMPONENT Brovan_Development)

# The pkg-config file names the prefix the install goes to, which `cmake --install
# --prefix` may choose only then: it is written at install time.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(BROVAN_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
    set(BROVAN_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(BROVAN_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
    set(BROVAN_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
set(BROVAN_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")  # filled in by the install
configure_file(${CMAKE_CURRENT_LIST_DIR}/brovan.pc.in ${CMAKE_CURRENT_BINARY_DIR}/brovan.pc.in
    @ONLY)
install(CODE "configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/brovan.pc.in\"
    \"${CMAKE_CURRENT_BINARY_DIR}/brovan.pc\" @ONLY)" COMPONENT Brovan_Development)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brovan.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Brovan_Development)

# Export of query results: its headers and the DBF writer's.
install(FILES
    ${PROJECT_SOURCE_DIR}/db/export/export.h
    ${PROJECT_SOURCE_DIR}/db/export/exports.h
    ${PROJECT_SOURCE_DIR}/db/export/to_dbf.h
    ${PROJECT_SOURCE_DIR}/db/export/to_excel.h
    ${PROJECT_SOURCE_DIR}/db/export/to_html.h
    ${PROJECT_SOURCE_DIR}/db/export/to_sql.h
    ${PROJECT_SOURCE_DIR}/db/export/to_text.h
    ${PROJECT_SOURCE_DIR}/db/export/to_word.h
    DESTINATION ${BROVAN_HEADER_DIR}/db/export COMPONENT Brovan_Development)
# The file writer that the export object holds.
install(FILES ${PROJECT_SOURCE_DIR}/db/atomic_file.h
    DESTINATION ${BROVAN_HEADER_DIR}/db COMPONENT Brovan_Development)
install(FILES ${PROJECT_SOURCE_DIR}/db/platform.h
    DESTINATION ${BROVAN_HEADER_DIR}/db COMPONENT Brovan_Development)

# The embedded-server variant: the same headers; its own library, imported target
# (Brovan::brovan_embedded) and pkg-config file (brovan-embedded).
if(TARGET brovan_embedded)
    install(TARGETS brovan_embedded EXPORT BrovanTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Brovan_Runtime
            NAMELINK_COMPONENT Brovan_Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Brovan_Development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Brovan_Runtime)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/brovan-embedded.pc.in
        ${CMAKE_CURRENT_BINARY_DIR}/brovan-embedded.pc.in @ONLY)
    install(CODE "configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/brovan-embedded.pc.in\"
        \"${CMAKE_CURRENT_BINARY_DIR}/brovan-embedded.pc\" @ONLY)" COMPONENT Brovan_Development)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brovan-embedded.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Brovan_Development)
endif()
