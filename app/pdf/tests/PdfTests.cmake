# Included from app/CMakeLists.txt after the room's tests are made.
orvane_test_target(word_positions_tests app_word_positions_test)
target_link_libraries(${word_positions_tests} PRIVATE orvane_pdflib)

# The stand-in engine, under the name the program loads, in a folder of its own.
find_library(JPEG_LIBRARY jpeg REQUIRED)
orvane_shared_library(app_fake_orvane4
                      VERSION_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/pdf/tests/fake_engine/FakeOrvane4.map
                      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pdf/tests/fake_engine/FakeOrvane4.cpp
                      LIBS ${JPEG_LIBRARY})
set_target_properties(app_fake_orvane4 PROPERTIES OUTPUT_NAME Orvane4
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/test-libs/fake_orvane4)
# The page picture tests write their JPEG files with libjpeg.
orvane_test_target(page_picture_tests app_page_picture_test)
target_link_libraries(${page_picture_tests} PRIVATE ${JPEG_LIBRARY})
foreach(name app_pdf_engine_test app_documento_pdf_test)
  orvane_test_target(test ${name})
  add_dependencies(${test} app_fake_orvane4)
  target_compile_definitions(${test} PRIVATE FAKE_ENGINE_DIR="${CMAKE_BINARY_DIR}/bin/test-libs/fake_orvane4/")
endforeach()

# The page tool end to end, over a document ghostscript writes and qpdf turns and encrypts,
# against pdftotext's words and boxes.
add_test(NAME app_pdf_pages_e2e
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pdf/tests/e2e/pdf_pages_e2e.py $<TARGET_FILE:orvane-pdf-pages>)
set_tests_properties(app_pdf_pages_e2e PROPERTIES LABELS e2e TIMEOUT 300)

# The page worker's benchmark writes its document with the benchmarks' generator and draws
# through the engine library beside it.
if(TARGET app_documento_pdf_bench)
  add_dependencies(app_documento_pdf_bench Orvane4)
  target_compile_definitions(app_documento_pdf_bench PRIVATE
    MAKE_BENCH_PAGES="${CMAKE_SOURCE_DIR}/tools/make_bench_pages.sh")
endif()

# The reading's end-to-end test runs the built program, which loads the speech bridge beside it.
orvane_test_target(reader_tests app_pdf_reader_e2e_test)
add_dependencies(${reader_tests} orvane Orvane2)
# The word mark's benchmark speaks through the stand-in speech bridge.
if(TARGET app_pdf_word_mark_bench)
  target_link_libraries(app_pdf_word_mark_bench PRIVATE orvane_app_testing)
endif()

add_test(NAME app_pdf_text_peer_e2e
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pdf/tests/e2e/pdf_text_peer_e2e.py $<TARGET_FILE:orvane-pdf-pages>)
set_tests_properties(app_pdf_text_peer_e2e PROPERTIES LABELS e2e TIMEOUT 300)

# The page text of a file Qt's PDF writer makes, written by the test's own Qt program.
add_executable(write_qt_pdf ${CMAKE_CURRENT_SOURCE_DIR}/pdf/tests/e2e/write_qt_pdf.cpp)
target_link_libraries(write_qt_pdf PRIVATE Qt6::Gui)
add_test(NAME app_pdf_qt_text_e2e
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pdf/tests/e2e/pdf_qt_text_e2e.py $<TARGET_FILE:orvane-pdf-pages>
                 $<TARGET_FILE:write_qt_pdf>)
set_tests_properties(app_pdf_qt_text_e2e PROPERTIES LABELS e2e TIMEOUT 300)

# Where words part: formulas, footnote numbers and groff's kerns, beside pdftotext.
add_test(NAME app_pdf_words_peer_e2e
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pdf/tests/e2e/pdf_words_peer_e2e.py $<TARGET_FILE:orvane-pdf-pages>)
set_tests_properties(app_pdf_words_peer_e2e PROPERTIES LABELS e2e TIMEOUT 300)

# Where paragraphs part: figures, brackets and abbreviations in mid-sentence, lists, tables and
# columns, beside pdftotext's lines.
add_test(NAME app_pdf_paragraphs_peer_e2e
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pdf/tests/e2e/pdf_paragraphs_peer_e2e.py $<TARGET_FILE:orvane-pdf-pages>)
set_tests_properties(app_pdf_paragraphs_peer_e2e PROPERTIES LABELS e2e TIMEOUT 300)

# Signs the code page lacks, symbol and dingbat fonts' marks, shadowed titles and touching
# words, as a listener hears them.
add_test(NAME app_pdf_signs_peer_e2e
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pdf/tests/e2e/pdf_signs_peer_e2e.py $<TARGET_FILE:orvane-pdf-pages>)
set_tests_properties(app_pdf_signs_peer_e2e PROPERTIES LABELS e2e TIMEOUT 300)
