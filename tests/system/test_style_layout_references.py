"""The long references of the layout corpus (docutils' directives and
reStructuredText reference, the KVM API), each converted whole with every
shipped style and checked as test_style_layout.py checks the others. A test
of its own so that the suite runs it beside the rest."""
import style_layout as layout
import test_style_layout


class LongReferenceLayoutTest(test_style_layout.StyleLayoutTest):
    DOCUMENTS = layout.LONG_DOCUMENTS
